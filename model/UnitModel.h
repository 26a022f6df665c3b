#pragma once
// UnitModel: the editor's single copy of everything the unit holds - the live image of
// all twelve channels, the preset-in-use flags, the unit settings block and the buffers a
// whole-unit read fills (page buffer, preset slots).
//
// Every edit goes through a setter, which writes the value into every channel of the edited
// channel's link group (or only the channel, where marked "single") and then sends ONE
// command for the edited channel through the injected sender - never one per group member,
// because the unit applies its own link groups. While sending is suppressed, or when no
// sender is set, setters change the model only.
//
// Channel numbers: 0-3 inputs A-D, 4-11 outputs 1-8 (see UnitImage.h). Channel, band,
// input and preset arguments are checked: an out-of-range argument makes a setter do
// nothing (nothing written, nothing sent) and a getter return a neutral value (0, false,
// a default-constructed record). Step values are not range-checked: they are stored as
// their low 16 bits (or 8 bits for byte fields), exactly as the unit would receive them;
// the checked ranges live in Scales.h.
//
// Used from one thread only (the GUI thread in the editor, the server thread in the
// virtual unit).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "model/Scales.h"
#include "model/UnitImage.h"
#include "protocol/Commands.h"
#include "protocol/Command.h"

namespace merida {

inline constexpr int kPresetCount = 20;       // user preset memories 1-20
// "U01" ... "U20" for user presets, "F00" for 0 (the factory preset) and below.
std::string PresetLabel(int number);
inline constexpr std::size_t kSettingsSize = 18;  // unit EEPROM settings block
inline constexpr std::size_t kPageBufferSize = kPageCount * kPageSize;  // 1450
// A preset slot: the memory number, then image bytes 0-1445 of that memory.
inline constexpr std::size_t kPresetSlotImageBytes = 1446;
inline constexpr std::size_t kPresetSlotSize = 1 + kPresetSlotImageBytes;

using ChannelName = std::array<std::uint8_t, kChannelNameSize>;
using PresetName = std::array<std::uint8_t, kPresetNameSize>;
using SettingsBlock = std::array<std::uint8_t, kSettingsSize>;
using PageBuffer = std::array<std::uint8_t, kPageBufferSize>;
using PresetSlot = std::array<std::uint8_t, kPresetSlotSize>;

class UnitModel {
public:
    // Receives every command a setter builds, with its keep flag (false: a still-queued
    // frame with the same code may be replaced by this one).
    using SendFunction = std::function<void(const Command& cmd, bool keep)>;
    // Told which channel's response curves changed (PEQ, GEQ, high-pass, low-pass).
    using CurvesChangedHandler = std::function<void(int ch)>;
    // Told which channel an edit is for (-1: the unit-wide delay unit), before the edit
    // writes anything.
    using EditObserver = std::function<void(int ch)>;

    // Starts with the default image, all presets unused, zeroed settings and buffers.
    UnitModel();

    // ---- Wiring -------------------------------------------------------------------------
    void SetSender(SendFunction send) { send_ = std::move(send); }
    void SetUnitId(std::uint8_t id) { unitId_ = id; }  // put into every command; default 1
    std::uint8_t UnitId() const { return unitId_; }
    // While set, setters change the model only (the window sets it while it refreshes its
    // controls from the model and while a file is applied).
    void SetSuppressSending(bool suppress) { suppress_ = suppress; }
    bool IsSendingSuppressed() const { return suppress_; }
    // Called after SetPeqBand, SetGeqBand, SetHighPass, SetLowPass, SetEqBypassed and
    // SetGeqBypassed once for every channel whose data changed, the edited channel first
    // (linked channels' curves change too). Not called when nothing was written (an out-of-range argument, GEQ on an output).
    void SetCurvesChangedHandler(CurvesChangedHandler handler) { curvesChanged_ = std::move(handler); }
    // Called by every setter of the "Setters that send" section, and by SetEqBypass and
    // SetGeqBypass, with valid arguments while sending is NOT suppressed: that is a user's
    // edit (loads and refreshes suppress sending). The window's undo history opens its
    // step here, while the image still holds the value before the edit.
    void SetEditObserver(EditObserver observer) { editObserver_ = std::move(observer); }

    // ---- Whole image --------------------------------------------------------------------
    Image& image() { return image_; }
    const Image& image() const { return image_; }
    void ReplaceImage(const Image& image) { image_ = image; }
    // Copies the default image into the image (nothing sent).
    void LoadDefaults();
    PresetName GetPresetName() const;
    // Image bytes 2-15. Shorter input is padded with 0x00, longer input is cut to 14.
    void SetPresetName(std::span<const std::uint8_t> name);
    void SetPresetName(std::string_view name);

    // ---- Getters ------------------------------------------------------------------------
    std::uint16_t GetGain(int ch) const;
    std::uint16_t GetDelay(int ch) const;
    bool GetPolarity(int ch) const;  // true when the polarity word is non-zero
    bool IsMuted(int ch) const;
    bool IsPeqBandBypassed(int ch, int band) const;
    std::uint16_t GetPeqBypassMask(int ch) const;
    PeqBand GetPeqBand(int ch, int band) const;  // bands 0-7 on inputs, 0-8 on outputs
    std::uint16_t GetGeqBand(int ch, int band) const;  // inputs only, bands 0-30
    PeqBand GetDefaultPeqBand(int ch, int band) const;
    std::uint16_t GetDefaultGeqBand(int ch, int band) const;
    GateParams GetGate(int ch) const;    // inputs
    CompParams GetComp(int ch) const;    // outputs
    LimitParams GetLimit(int ch) const;  // outputs
    XoverParams GetXover(int ch) const;
    // Side mask of the channel's link group (bit i = side index i; masked to 4 bits on
    // inputs, 8 on outputs); always contains the channel's own bit.
    std::uint16_t GetLinkGroup(int ch) const;
    // The channel whose pages show ch (the channel pages and the GEQ page selection): ch
    // itself when its own link word is non-zero, else the lowest channel of its side whose
    // link word holds ch's bit; ch when none does or it is no channel. For consistent link
    // words this is the lowest channel of GetLinkGroup(ch); the two differ only for words
    // no editor writes (a group word that leaves out its own channel), where edits follow
    // GetLinkGroup and the pages follow this rule, as the unit's editor always did.
    int PageHead(int ch) const;
    // GetLinkGroup as channel numbers: bit c set for every channel c (0-11) of ch's group.
    std::uint16_t GroupChannels(int ch) const;
    std::uint16_t GetLinkWord(int ch) const;         // raw
    std::uint16_t GetRouting(int out) const;         // out = channel number 4-11
    std::uint16_t GetMix(int out, int input) const;  // input = 0-3
    ChannelName GetName(int ch) const;               // the 8 stored bytes
    std::string GetNameText(int ch) const;           // the bytes up to the first 0x00
    std::uint16_t GetDelayUnit() const;              // raw word (see DelayUnitFromWord)
    std::uint16_t GetEqBypass(int ch) const;         // the EQ bypass bits of ch's side
    bool IsEqBypassed(int ch) const;                 // ch's own bit of them
    std::uint16_t GetGeqBypass() const;              // input GEQ bypass bits
    bool IsGeqBypassed(int ch) const;                // inputs only
    std::uint16_t GetTestToneMode() const;
    std::uint16_t GetTestToneIndex() const;

    // ---- Setters that send --------------------------------------------------------------
    void SetGate(int ch, const GateParams& gate);     // inputs, group, CM_MCS_GATE
    void SetComp(int ch, const CompParams& comp);     // outputs, group, CM_MCS_COMP
    void SetLimit(int ch, const LimitParams& limit);  // outputs, group, CM_MCS_LIMIT
    void SetPolarity(int ch, bool inverted);          // group, CM_MCS_POLARITY
    // Group: the band record and the band's bypass bit. CM_MCS_PEQ.
    void SetPeqBand(int ch, int band, const PeqBand& value, bool bypassed);
    // Group when ch is an input; on an output nothing is written, the command still goes.
    void SetGeqBand(int ch, int band, int gain);
    void SetHighPass(int ch, int frequency, int type);  // group, CM_MCS_HIGH_PASS
    void SetLowPass(int ch, int frequency, int type);   // group, CM_MCS_LOW_PASS
    void SetGain(int ch, int gain);                     // group, CM_MCS_GAIN
    void SetDelay(int ch, int samples);                 // group, CM_MCS_DELAY
    void SetMute(int ch, bool muted);                   // group, CM_MCS_MUTE
    // Single: one bit of the output's routing word; sends the whole word (low byte).
    void SetRouting(int out, int input, bool on);
    // Single: the whole routing word (as received from the unit). CM_MCS_MATRIX.
    void SetRoutingWord(int out, int word);
    void SetMix(int out, int input, int level);  // single, CM_MCS_MIX
    void SetDelayUnit(DelayUnit unit);           // CM_MCS_DELAYUNIT
    void SetLinkWord(int ch, int word);          // single, command 0x3B (low byte), keep
    // Single; shorter input is padded with 0x00, longer input cut to 8. CM_MCS_CHANNEL_NAME.
    void SetChannelName(int ch, std::span<const std::uint8_t> name);
    void SetChannelName(int ch, std::string_view name);

    // EQ bypass of ch's link group on or off (every member's bit), one command for ch.
    void SetEqBypassed(int ch, bool bypassed);
    // GEQ bypass of input ch's link group on or off, one command for ch.
    void SetGeqBypassed(int ch, bool bypassed);
    // The band back to its default. Its command goes out kept, so that every band of a reset
    // reaches the unit whatever a later frame replaced in the queue; before it, the edit's
    // own command (a PEQ band always, a GEQ band when its value changes).
    void ResetPeqBand(int ch, int band);
    void ResetGeqBand(int ch, int band);  // inputs
    // The unit's test tone generator (the unit's work mode): mode and sine frequency index.
    void PlayTestTone(int mode, int index);
    // The notice that the editor leaves the unit (nothing in the image changes).
    void SendDisconnect();

    // ---- Setters that do not send (the caller sends) ------------------------------------
    void SetEqBypass(int ch, int bits);  // the EQ bypass bits of ch's side
    void SetGeqBypass(int bits);
    void SetTestTone(int mode, int index);
    // Copies the processing of one channel onto another of the same side: PEQ band bypass
    // mask, mute bit, EQ bypass bit; inputs the gate through the delay (130 bytes), outputs
    // the crossover through the delay (84 bytes). Names, routing, mixing and link words
    // stay. Returns false (nothing changed) for channels of different sides or out of range.
    bool CopyChannel(int from, int to);

    // ---- Preset memories ----------------------------------------------------------------
    // n = 0-19 is memory n + 1.
    bool IsPresetInUse(int n) const;
    void MarkPresetInUse(int n);
    void SetPresetInUse(int n, bool inUse);
    // From the preset flags reply: memory i + 1 is in use where byte i is 0xFF. Missing
    // bytes of a short reply count as not in use.
    void SetPresetFlags(std::span<const std::uint8_t> replyBytes);
    int PresetsInUseCount() const;
    // Preset slots by preset NUMBER 1-20; an empty span for any other number.
    std::span<const std::uint8_t> GetPresetSlot(int number) const;
    // Copies image bytes 0-1445 of the page buffer into slot `number`, whose first byte
    // becomes `number`. Returns false for a number outside 1-20.
    bool StorePresetSlotFromPages(int number);
    // Whole slot (memory number + 1446 image bytes); short input is zero-filled.
    bool SetPresetSlot(int number, std::span<const std::uint8_t> bytes);

    // ---- Settings block and page buffer -------------------------------------------------
    const SettingsBlock& GetSettings() const { return settings_; }
    // Up to 18 bytes are copied; bytes missing from a short input become 0.
    void SetSettings(std::span<const std::uint8_t> bytes);
    const PageBuffer& GetPages() const { return pages_; }
    // Page p (0-28) into bytes 50p ... 50p + 49. Ignored for p outside 0-28 or fewer than
    // 50 bytes; bytes beyond 50 are ignored. Returns whether the page was stored.
    bool StorePage(int page, std::span<const std::uint8_t> bytes);
    void ClearPages() { pages_.fill(0); }
    // Image bytes 2-1447 from the page buffer; the marker and reserved byte stay.
    void ReplaceLiveImageFromPages();

private:
    template <typename Write>
    void ForGroup(int ch, Write&& write);
    void Send(const Command& cmd);
    void SendKept(const Command& cmd);
    void BeforeEdit(int ch) {
        if (!suppress_ && editObserver_) editObserver_(ch);
    }
    void NotifyCurves(int ch, std::uint16_t group);
    std::uint16_t Word(std::size_t at) const { return ReadWord(image_, at); }
    void PutWord(std::size_t at, int value) { WriteWord(image_, at, static_cast<unsigned>(value) & 0xFFFFu); }

    Image image_{};
    std::array<std::uint8_t, kPresetCount> presetFlags_{};
    SettingsBlock settings_{};
    PageBuffer pages_{};
    std::array<PresetSlot, kPresetCount> presetSlots_{};
    SendFunction send_;
    CurvesChangedHandler curvesChanged_;
    EditObserver editObserver_;
    std::uint8_t unitId_ = 1;
    bool suppress_ = false;
};

// Sending suppressed for the guard's lifetime; the previous state comes back afterwards,
// so guards nest (a refresh inside a file load stays suppressed).
class SuppressSending {
public:
    explicit SuppressSending(UnitModel& model) : model_(model), was_(model.IsSendingSuppressed()) {
        model_.SetSuppressSending(true);
    }
    ~SuppressSending() { model_.SetSuppressSending(was_); }
    SuppressSending(const SuppressSending&) = delete;
    SuppressSending& operator=(const SuppressSending&) = delete;

private:
    UnitModel& model_;
    bool was_;
};

}  // namespace merida
