/*
 * Checks the resend policy as plain functions, with no link and no clock: DecideOnTimeOut turns a
 * request's state and a ResendConfig into a step (resend, wait or give up) plus the state that
 * follows, NextReplyWait says how long to wait for a reply, and WithRoundTrip folds one measured
 * round trip into the estimate. Cases are tables fed to parameterized tests, each named so a
 * failure points at the tier that broke. The PrintTo overloads let googletest show decisions and
 * states readably when a comparison fails.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "link/engine/ResendPolicy.h"
#include "protocol/Commands.h"

using namespace merida;

namespace merida {

// These overloads sit in namespace merida beside the types so googletest finds them by
// argument-dependent lookup; without them a failed EXPECT_EQ would print raw bytes.
void PrintTo(const ResendDecision::Resend&, std::ostream* os) { *os << "Resend"; }
void PrintTo(const ResendDecision::Wait& w, std::ostream* os) { *os << "Wait " << w.afterMs << " ms"; }
void PrintTo(const ResendDecision::GiveUp& g, std::ostream* os) { *os << "GiveUp, then " << g.afterMs << " ms"; }
// Prints each field of the state; a smoothed round trip not yet measured has no value and shows as
// -1.
void PrintTo(const ResendState& s, std::ostream* os) {
    *os << "{resendable " << s.resendable << ", earlyWait " << s.earlyWait << ", extraResends " << s.extraResends
        << ", retryCount " << s.retryCount << ", extraWaits " << s.extraWaits << ", earlyResends "
        << s.earlyResends << ", srtt " << s.roundTrip.smoothed.value_or(-1) << ", deviation "
        << s.roundTrip.deviation << ", backoff " << s.roundTrip.backoff << "}";
}
// "(early)" marks a wait that runs on the adaptive timer rather than the specified time-out.
void PrintTo(const ReplyWait& w, std::ostream* os) { *os << w.ms << " ms" << (w.early ? " (early)" : ""); }

}  // namespace merida

namespace {

using Resend = ResendDecision::Resend;
using Wait = ResendDecision::Wait;
using GiveUp = ResendDecision::GiveUp;

// A code the adaptive timer applies to, unlike code::StorePreset and code::Disconnect, which the
// NextWait cases show keep the specified time-out.
constexpr std::uint8_t kPage = code::ReadPresetPage;  // a quick request
// Under kUsb and kAdaptiveUsb, requests with this code skip the extra waits and give up as soon as
// the retries are used up.
constexpr std::uint8_t kUsbCodeWithoutWaits = 0x05;

// The specified counts as each link kind uses them, and the adaptive timer on a 1 s
// time-out with a 10 ms round trip measured (its early wait: the 50 ms floor).
constexpr ResendConfig kNetwork{.timeOutMs = 100, .retries = 2};
// After its two retries, kUsb allows up to four extra waits of 100 ms each before giving up.
constexpr ResendConfig kUsb{.timeOutMs = 100, .retries = 2, .extraWaits = 4, .codeWithoutWaits = kUsbCodeWithoutWaits};
// One retry after the specified 1 s time-out; before that, early resends on the measured round
// trip.
constexpr ResendConfig kAdaptive{.timeOutMs = 1000, .retries = 1, .adaptive = true};
// With no retries, a time-out here moves straight to the extra waits, and a wait that ends inside
// the 1 s time-out is early.
constexpr ResendConfig kAdaptiveUsb{.timeOutMs = 1000, .retries = 0, .extraWaits = 4,
                                    .codeWithoutWaits = kUsbCodeWithoutWaits, .adaptive = true};
// Smoothed 10 ms, deviation 2 ms, back-off 1: 10 + 4 × 2 = 18 ms, below both the margin and the
// floor, so its early wait is kAdaptiveFloorMs.
const RoundTripEstimate kMeasured{10.0, 2.0, 1};

}  // namespace

// ---- What a time-out does ------------------------------------------------------------------

struct TimeOutCase {
    // Becomes the test's name through the suite's name generator.
    const char* name;
    ResendConfig config;
    // The request's code, whether a reply is still awaited, the milliseconds already spent on it,
    // and its resend state.
    RequestState request;
    // The step DecideOnTimeOut must choose.
    std::variant<Resend, Wait, GiveUp> step;
    // The whole state expected after the step, including counters that were reset.
    ResendState next;
};

// Keeps failure output to the case's name instead of a dump of the struct.
void PrintTo(const TimeOutCase& c, std::ostream* os) { *os << c.name; }

class TimeOut : public ::testing::TestWithParam<TimeOutCase> {};

// Both the step and the next state must match, so a right step that leaves a counter wrong still
// fails.
TEST_P(TimeOut, DecidesTheStepAndTheNextState) {
    const auto& c = GetParam();
    const ResendDecision decision = DecideOnTimeOut(c.request, c.config);
    EXPECT_EQ(decision.step, c.step);
    EXPECT_EQ(decision.next, c.next);
}

// The cases follow the tiers in order: early adaptive resends, extra resends, retries, extra
// waits, then giving up. Under kUsb, at 300 ms with retryCount 2 the retries are spent, so the
// step is Wait{100} and extraWaits becomes 1; at 700 ms with extraWaits 4 the step is GiveUp{100},
// resendable turns false and retryCount goes back to 0 while extraWaits stays 4.
INSTANTIATE_TEST_SUITE_P(
    Tiers, TimeOut,
    ::testing::Values(
        // The adaptive timer, within the specified time-out.
        TimeOutCase{"EarlyResendDoublesTheBackOff", kAdaptive,
                    {kPage, true, 50, {.resendable = true, .earlyWait = true, .roundTrip = kMeasured}},
                    Resend{},
                    {.resendable = true, .earlyWait = true, .earlyResends = 1, .roundTrip = {10.0, 2.0, 2}}},
        TimeOutCase{"EarlyBackOffStopsAtItsLimit", kAdaptive,
                    {kPage, true, 900,
                     {.resendable = true, .earlyWait = true, .earlyResends = 6,
                      .roundTrip = {10.0, 2.0, kAdaptiveMaxBackoff}}},
                    Resend{},
                    {.resendable = true, .earlyWait = true, .earlyResends = 7,
                     .roundTrip = {10.0, 2.0, kAdaptiveMaxBackoff}}},
        TimeOutCase{"EarlyResendLeavesExtraResendsAndRetries", kAdaptive,
                    {kPage, true, 50, {.resendable = true, .earlyWait = true, .extraResends = 1, .roundTrip = kMeasured}},
                    Resend{},
                    {.resendable = true, .earlyWait = true, .extraResends = 1, .earlyResends = 1,
                     .roundTrip = {10.0, 2.0, 2}}},
        // The wait that reached the specified time-out hands over to the specified counts;
        // the back-off stays until a round trip is measured.
        TimeOutCase{"AtTheSpecifiedTimeOutTheRetriesTakeOver", kAdaptive,
                    {kPage, true, 1000, {.resendable = true, .earlyResends = 3, .roundTrip = {10.0, 2.0, 8}}},
                    Resend{},
                    {.resendable = true, .retryCount = 1, .earlyResends = 3, .roundTrip = {10.0, 2.0, 8}}},
        // Extra resends (serial), then retries.
        TimeOutCase{"ExtraResendsComeBeforeTheRetries", kNetwork,
                    {kPage, true, 100, {.resendable = true, .extraResends = 2}},
                    Resend{},
                    {.resendable = true, .extraResends = 1}},
        TimeOutCase{"ExtraResendsUsedUpHandOverToTheRetries", kNetwork,
                    {kPage, true, 300, {.resendable = true}},
                    Resend{},
                    {.resendable = true, .retryCount = 1}},
        // Retries, then extra waits (USB), then giving up.
        TimeOutCase{"RetryClearsTheExtraWaitsLeftFromBefore", kUsb,
                    {kPage, true, 100, {.resendable = true, .extraWaits = 4}},
                    Resend{},
                    {.resendable = true, .retryCount = 1}},
        TimeOutCase{"RetriesUsedUpHandOverToTheExtraWaits", kUsb,
                    {kPage, true, 300, {.resendable = true, .retryCount = 2}},
                    Wait{100},
                    {.resendable = true, .retryCount = 2, .extraWaits = 1}},
        TimeOutCase{"LastExtraWaitGivesUp", kUsb,
                    {kPage, true, 700, {.resendable = true, .retryCount = 2, .extraWaits = 4}},
                    GiveUp{100},
                    {.resendable = false, .retryCount = 0, .extraWaits = 4}},
        TimeOutCase{"CodeWithoutWaitsGivesUpAfterTheRetries", kUsb,
                    {kUsbCodeWithoutWaits, true, 300, {.resendable = true, .retryCount = 2}},
                    GiveUp{100},
                    {.resendable = false}},
        TimeOutCase{"WithoutExtraWaitsTheRetriesEndInGivingUp", kNetwork,
                    {kPage, true, 300, {.resendable = true, .retryCount = 2}},
                    GiveUp{100},
                    {.resendable = false}},
        TimeOutCase{"NoRetriesGiveUpAtTheFirstTimeOut", ResendConfig{.timeOutMs = 100, .retries = 0},
                    {kPage, true, 100, {.resendable = true}},
                    GiveUp{100},
                    {.resendable = false}},
        // A frame given up on is never written again: its time-outs walk the tiers as
        // waits and give up once more.
        TimeOutCase{"GivenUpExtraResendIsAWait", kNetwork,
                    {kPage, true, 500, {.resendable = false, .extraResends = 1}},
                    Wait{100},
                    {.resendable = false}},
        TimeOutCase{"GivenUpRetryIsAWait", kNetwork,
                    {kPage, true, 400, {.resendable = false}},
                    Wait{100},
                    {.resendable = false, .retryCount = 1}},
        TimeOutCase{"GivenUpGivesUpAgain", kNetwork,
                    {kPage, true, 600, {.resendable = false, .retryCount = 2}},
                    GiveUp{100},
                    {.resendable = false}},
        // A wait that ends before the specified time-out runs on the adaptive timer, as the
        // state stands after the step; giving up ends it.
        TimeOutCase{"WaitWithinTheSpecifiedTimeOutIsEarly", kAdaptiveUsb,
                    {kPage, true, 400, {.resendable = true, .roundTrip = kMeasured}},
                    Wait{kAdaptiveFloorMs},
                    {.resendable = true, .earlyWait = true, .extraWaits = 1, .roundTrip = kMeasured}},
        TimeOutCase{"GivingUpWaitsTheSpecifiedTimeOut", kAdaptiveUsb,
                    {kPage, true, 400, {.resendable = true, .extraWaits = 4, .roundTrip = kMeasured}},
                    GiveUp{1000},
                    {.resendable = false, .extraWaits = 4, .roundTrip = kMeasured}}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- The adaptive timer's wait ----------------------------------------------------------------

struct WaitCase {
    // Becomes the test's name through the suite's name generator.
    const char* name;
    ResendConfig config;
    // Same layout as in TimeOutCase; its third field is what lets the wait be cut short near the
    // specified time-out.
    RequestState request;
    // The expected length in milliseconds and whether it is an early wait.
    ReplyWait wait;
};

// Keeps failure output to the case's name.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class NextWait : public ::testing::TestWithParam<WaitCase> {};

// Only the wait is checked here; the state changes it leads to are checked by the TimeOut cases.
TEST_P(NextWait, FromTheRoundTripWithinTheSpecifiedTimeOut) {
    const auto& c = GetParam();
    EXPECT_EQ(NextReplyWait(c.request, c.config), c.wait);
}

// Traces: FourDeviations gives 100 + 4 × 30 = 220 ms; BackOff multiplies that by 4 to 880 ms;
// CutAtTheSpecifiedTimeOut has spent 900 of 1000 ms, so the 220 ms wait is cut to the remaining
// 100 ms and no longer counts as early.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextWait,
    ::testing::Values(
        // The specified time-out wherever the timer does not apply.
        WaitCase{"Off", ResendConfig{.timeOutMs = 1000}, {kPage, true, 0, {.resendable = true, .roundTrip = kMeasured}},
                 {1000, false}},
        WaitCase{"NoRoundTripYet", kAdaptive, {kPage, true, 0, {.resendable = true}}, {1000, false}},
        WaitCase{"AnsweredFrame", kAdaptive, {kPage, false, 0, {.resendable = true, .roundTrip = kMeasured}},
                 {1000, false}},
        WaitCase{"GivenUp", kAdaptive, {kPage, true, 0, {.resendable = false, .roundTrip = kMeasured}}, {1000, false}},
        WaitCase{"SlowCommand", kAdaptive,
                 {code::StorePreset, true, 0, {.resendable = true, .roundTrip = kMeasured}}, {1000, false}},
        WaitCase{"UnansweredNotice", kAdaptive,
                 {code::Disconnect, true, 0, {.resendable = true, .roundTrip = kMeasured}}, {1000, false}},
        WaitCase{"LongTimeOut", ResendConfig{.timeOutMs = kAdaptiveLongestMs + 1, .adaptive = true},
                 {kPage, true, 0, {.resendable = true, .roundTrip = kMeasured}}, {kAdaptiveLongestMs + 1, false}},
        WaitCase{"PastTheSpecifiedTimeOut", kAdaptive,
                 {kPage, true, 1200, {.resendable = true, .roundTrip = kMeasured}}, {1000, false}},
        // Smoothed round trip plus four deviations, at least the margin, at least the floor.
        WaitCase{"Floor", kAdaptive, {kPage, true, 0, {.resendable = true, .roundTrip = kMeasured}},
                 {kAdaptiveFloorMs, true}},
        WaitCase{"Margin", kAdaptive, {kPage, true, 0, {.resendable = true, .roundTrip = {100.0, 1.0, 1}}},
                 {100 + kAdaptiveMarginMs, true}},
        WaitCase{"FourDeviations", kAdaptive, {kPage, true, 0, {.resendable = true, .roundTrip = {100.0, 30.0, 1}}},
                 {220, true}},
        WaitCase{"BackOff", kAdaptive, {kPage, true, 0, {.resendable = true, .roundTrip = {100.0, 30.0, 4}}},
                 {880, true}},
        // Never beyond the specified time-out: the wait that reaches it is no early wait.
        WaitCase{"CutAtTheSpecifiedTimeOut", kAdaptive,
                 {kPage, true, 900, {.resendable = true, .roundTrip = {100.0, 30.0, 1}}}, {100, false}},
        WaitCase{"NoLongerThanTheTimeOut", ResendConfig{.timeOutMs = 100, .adaptive = true},
                 {kPage, true, 0, {.resendable = true, .roundTrip = {300.0, 0.0, 1}}}, {100, false}}),
    [](const auto& param) { return std::string(param.param.name); });

// With no prior sample, a 40 ms sample sets the smoothed value to 40 and the deviation to half of
// it, 20. The next sample of 80 misses by 40, giving deviation 0.75 × 20 + 0.25 × 40 = 25 and
// smoothed value 0.875 × 40 + 0.125 × 80 = 45, while the back-off drops from 16 to 1.
TEST(RoundTripEstimate, FirstSampleSetsItLaterOnesAreSmoothedAndTheBackOffStartsOver) {
    const RoundTripEstimate first = WithRoundTrip({}, 40);
    EXPECT_EQ(first, (RoundTripEstimate{40.0, 20.0, 1}));
    // Deviation 3/4 of the old plus 1/4 of the miss; round trip 7/8 of the old plus 1/8.
    EXPECT_EQ(WithRoundTrip({40.0, 20.0, 16}, 80), (RoundTripEstimate{45.0, 25.0, 1}));
    // A reply dated before its write counts as immediate.
    EXPECT_EQ(WithRoundTrip({}, -5), (RoundTripEstimate{0.0, 0.0, 1}));
}
