#pragma once
// The virtual MERIDA unit: its whole state and its answers to the editor's commands, with
// no I/O of its own. A transport feeds a UnitSession the bytes it received and sends back
// the bytes the session returns.
//
// State: the live image (the default image at start), twenty preset memories (a memory is
// in use while its image byte 0 is 0xFF), the factory preset F00 (the default image), the
// current preset number, the memory selected for reading, a 256-byte EEPROM, the lock state
// and code, and the unit's ID and identity text. The test tone generator's mode and sine
// index are the live image's words at 1436 and 1438.
//
// Answers (every reply carries the unit ID as sender and 0x00 as receiver):
//  - parameter commands (0x15, 0x30-0x36, 0x38, 0x39, 0x3A-0x3F, 0x41, 0x48, 0x49, 0x2A)
//    change the live image as the editor's model would, applied to the link group the
//    unit's own link words give, and are acknowledged with 0x01;
//  - 0x10 -> 0x10; 0x12 -> 0x01; 0x13 -> the identity text; 0x11 -> nothing;
//    0x04 -> nothing, the unit restarts (the transport drops the connection, state stays);
//  - 0x2C -> six status bytes, byte 5 = 1 while locked, bytes 0-4 zero;
//    0x2D (0x00 + code) -> 0x2D 0x00 result: 1 when the unit is unlocked afterwards (the
//    right code unlocks it; an unlocked unit always answers 1), 0 for a wrong code;
//    0x2F -> nothing; sets the code and locks (ignored while locked: the code of a locked
//    unit cannot be changed without it);
//  - 0x22 -> 20 flag bytes (0xFF in use, 0x00 not); 0x14 -> the current preset number;
//    0x29 i -> i and the 14 name bytes of memory i + 1; 0x27 p -> reply 0x24 with p and
//    page p of the live image; 0x24 n (1-20) selects memory n -> 0x01; 0x28 p -> p and page
//    p of the selected memory; 0x25 p i data -> writes page p of memory i + 1, echoes p;
//    0x20 n -> recalls memory n (0 = F00) into the live image -> 0x01; 0x21 n -> stores the
//    live image, with the name the last 0x26 gave it, into memory n -> 0x01; 0x26 -> sets
//    the live image's preset name -> 0x01; 0x23 -> live image default, memories empty,
//    current preset 0 -> 0x01; 0x19 -> EEPROM bytes; 0x1A -> writes EEPROM bytes -> 0x01;
//  - 0x40 -> the 38-byte level reply of Levels.h.
// Pages are 50 bytes of the 1450-byte block whose first 1448 bytes are the image (the last
// two read as zero and are not written).
//
// No reply at all, the frame changing nothing:
//  - a frame addressed to another unit ID, a wrong check byte, a missing 10 03 trailer;
//  - an unknown command code (one no editor sends);
//  - a command whose payload is too short, or whose channel, page, preset number or index,
//    or EEPROM range is out of range.
// While the unit is locked, every command that would change state (parameter commands,
// 0x20, 0x21, 0x23, 0x25, 0x26, 0x1A, 0x2F) changes nothing and is answered as usual.
//
// EEPROM: 256 bytes. Bytes 0-17 are the settings block a whole-unit upload reads and a
// download writes back from byte 1: byte 0 is the unit ID (read only: a unit file must not
// move a unit to another address), bytes 1-17 hold 0x01, 0x02 ... 0x11 at start, a
// counting pattern that makes a shifted or cut copy visible. Bytes 18-255 read 0xFF
// (erased).
//
// Single-threaded: one UnitCore and its sessions are used from one thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/UnitImage.h"
#include "protocol/Commands.h"
#include "protocol/FrameCutter.h"
#include "protocol/Command.h"
#include "sim/Faults.h"

namespace merida {
class UnitModel;
}

namespace merida::sim {

inline constexpr std::string_view kDefaultIdentity = "MERIDA V010 VIRTUAL UNIT";
inline constexpr std::size_t kEepromSize = 256;
inline constexpr std::size_t kSettingsBlockBytes = 18;
inline constexpr int kMemoryCount = 20;
inline constexpr std::uint8_t kInUseMarker = 0xFF;

using LockCode = std::array<std::uint8_t, kLockCodeSize>;
using Eeprom = std::array<std::uint8_t, kEepromSize>;

struct UnitConfig {
    std::uint8_t unitId = 1;  // 1-254
    // Sent as it stands, cut to the 254 bytes a frame can carry.
    std::string identity{kDefaultIdentity};
    // Set: the unit starts locked with this code.
    std::optional<LockCode> lockCode;
};

// What one received frame made the unit do.
struct FrameOutcome {
    std::optional<Bytes> reply;  // one whole frame
    bool restart = false;        // the unit restarts: the transport drops the connection
};

class UnitCore {
public:
    // One readable line per frame received (only built while a sink is set).
    using LogSink = std::function<void(std::string_view line)>;

    explicit UnitCore(UnitConfig config = {});
    ~UnitCore();
    UnitCore(const UnitCore&) = delete;
    UnitCore& operator=(const UnitCore&) = delete;

    // One complete frame as the frame cutter delivered it (10 02 ... by its length byte).
    FrameOutcome HandleFrame(ByteView frame);

    void SetLogSink(LogSink sink) { log_ = std::move(sink); }
    // One line to the log sink, when there is one.
    void Log(std::string_view line) const;

    // ---- State, for the program and the tests --------------------------------------------
    std::uint8_t UnitId() const { return config_.unitId; }
    const std::string& Identity() const { return config_.identity; }
    const Image& LiveImage() const;
    UnitModel& Live() { return *live_; }
    // Memory n = 1-20; any other n gives F00 (the default image).
    const Image& Memory(int n) const;
    bool IsMemoryInUse(int n) const;
    int CurrentPreset() const { return currentPreset_; }
    int SelectedMemory() const { return selectedMemory_; }
    bool IsLocked() const { return locked_; }
    const Eeprom& EepromBytes() const { return eeprom_; }
    std::array<std::uint8_t, kSettingsBlockBytes> Settings() const;

    // ---- Loading and saving the memories and the settings block --------------------------
    // Memory n (1-20) becomes `image`; it is in use when image byte 0 is 0xFF.
    void SetMemory(int n, const Image& image);
    // EEPROM bytes 1-17 from a settings block (byte 0 stays the unit ID).
    void SetSettingsBlock(std::span<const std::uint8_t> block);

private:
    struct Answer {
        std::optional<Bytes> reply;
        bool restart = false;
        std::string_view note;  // why there is no reply or no change, for the log
    };
    Answer Dispatch(const Command& cmd);
    Answer Reply(std::uint8_t code, ByteView payload = {}) const;
    Answer Ack() const { return Reply(code::Ack); }
    static Answer Silent(std::string_view note) { return {std::nullopt, false, note}; }
    Answer AckLocked() const { return {Ack().reply, false, "locked: nothing changed"}; }

    Answer OnParameter(const Command& cmd);
    Answer OnPage(const Command& cmd, const Image& image, std::uint8_t replyCode) const;
    Answer OnDownload(const Command& cmd);
    Answer OnRecall(const Command& cmd);
    Answer OnStore(const Command& cmd);
    Answer OnFactoryDefault();
    Answer OnReadEeprom(const Command& cmd) const;
    Answer OnWriteEeprom(const Command& cmd);
    Answer OnPassSubmit(const Command& cmd);
    Answer OnSetLock(const Command& cmd);
    Answer OnLevels() const;
    // Replaces the live image, keeping the test tone generator's words.
    void ReplaceLive(const Image& image);

    UnitConfig config_;
    std::unique_ptr<UnitModel> live_;
    std::array<Image, kMemoryCount> memories_{};
    int currentPreset_ = 0;
    int selectedMemory_ = 1;
    bool locked_ = false;
    LockCode lockCode_{};
    Eeprom eeprom_{};
    LogSink log_;
};

// One connection's view of the unit: its frame cutter and its faults. Reset it (or make a
// new one) for every new peer.
class UnitSession {
public:
    struct Output {
        Bytes bytes;         // everything to send back, in order
        bool close = false;  // drop the connection after sending `bytes`
    };

    explicit UnitSession(UnitCore& unit, FaultPlan faults = {});

    // Bytes received from the peer. Memory stays bounded whatever arrives (the cutter holds
    // at most one partial frame). After an Output with close set, the rest of `received`
    // is not looked at.
    Output Feed(ByteView received);
    // A new peer: forgets the partial frame and the per-connection fault counters.
    void Reset();

    const FaultPlan& Faults() const { return faults_; }
    std::uint64_t FramesReceived() const { return framesReceived_; }

private:
    void AppendReply(Bytes& out, Bytes reply);

    UnitCore& unit_;
    FaultPlan faults_;
    FrameCutter cutter_;
    std::uint64_t framesReceived_ = 0;
    std::uint64_t replies_ = 0;
    std::uint32_t noiseState_ = 0;
};

}  // namespace merida::sim
