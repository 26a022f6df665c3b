#pragma once
// What the channel strips make of typed text and of a drag along a delay line: pure
// functions, so that the page handlers only move controls.

#include <optional>
#include <string_view>

#include "model/Scales.h"

namespace merida {

// A typed delay in the current unit. One suffix of the unit ("ms"/"Ms"/"mS"/"MS",
// "m"/"M", "ft"/"Ft"/"fT"/"FT") is dropped from the end per form found anywhere in the
// text; what remains must be digits, '.', ',' or spaces and read as a number. Returns the
// delay in samples (truncated toward zero, limited to 0 ... kMaxDelay), or nullopt when
// the text is no number (the caller restores the displayed text).
std::optional<int> ParseDelayEntry(std::string_view text, DelayUnit unit);

// A typed mixing level in dB ("dB" in any case dropped). At most one '.' and one '-', a
// digit after the '.', only its first decimal counts; below -20 dB the value goes toward
// zero to a multiple of 0.5 dB; limited to -60 ... 0 dB. Returns the control position
// (-280 ... 0, the scale of FormatLevel), or nullopt for text that is no level.
std::optional<int> ParseMixEntry(std::string_view text);
// A typed channel gain: the same rules, limited to -60 ... +12 dB. Returns the gain
// slider's position (-280 ... 120).
std::optional<int> ParseGainEntry(std::string_view text);

// Delay line geometry: the speaker picture's left edge for a delay on a line of the given
// width, and the delay a drag to x asks for (limited to the slider's range).
int SpeakerLeft(int samples, int lineWidth);
int DelayForDrag(int x, int lineWidth);
// The line's caption: a run of '-' up to the picture at `left`.
int DelayLineDashes(int left);

}  // namespace merida
