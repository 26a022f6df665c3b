#pragma once
// Values of a unit image that the editor's controls cannot hold: a step beyond a slider's
// range, an index past the end of a list, bits of a word that no channel uses. They come
// from damaged files and from raw {"steps": N} values in JSON documents. Sent to a unit as
// they stand they set something the window cannot show, so the CLI's push refuses them
// without --force and the window offers to bring them within the controls first.

#include <string>
#include <vector>

#include "model/UnitImage.h"

namespace merida {

// One line each, in image order: "Input A gain: steps 5891".
std::vector<std::string> ValuesOutsideTheControls(const Image& image);
// The image with each such value brought within its control: a number to the nearest end of
// its range, a list index to the list's first entry, a word to the bits its channels use (a
// link word that leaves out its own channel to no link). Every other byte is kept.
Image ClampedToTheControls(const Image& image);

}  // namespace merida
