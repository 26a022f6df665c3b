#pragma once
// How the window numbers its pages and names its channels: the page numbers (the Tag of
// each page button), the channel suffixes that name controls and panels ("InA", "Out3"),
// and the letter or number that tells the channels of one side apart ("A", "3").

#include <QString>

namespace merida {

namespace page {
inline constexpr int kFirstOutput = 4;  // 0-3 inputs A-D, 4-11 outputs 1-8
inline constexpr int kComp = 12;
inline constexpr int kDelay = 13;
inline constexpr int kGain = 14;
inline constexpr int kMatrix = 15;
inline constexpr int kGate = 16;
inline constexpr int kLimit = 17;
inline constexpr int kGeq = 18;
inline constexpr int kCount = 19;
}  // namespace page

// "InA" ... "InD" for channels 0-3, "Out1" ... "Out8" for 4-11; empty otherwise.
QString ChannelSuffix(int ch);
// "A" ... "D" for channels 0-3, "1" ... "8" for 4-11; empty otherwise.
QString ChannelLetterOrNumber(int ch);
// Name part of page p's panels and button: the channel suffix, or "Comp", "Delay", "Gain",
// "Matrix", "Gate", "Limit", "Geq".
QString PageKey(int p);

}  // namespace merida
