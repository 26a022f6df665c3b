/*
 * Runs a Session against fakes under a manually advanced scheduler, so a test decides when time
 * passes and what each link receives. The provider makes a FakeLink for each link the session asks
 * for and keeps the link's LinkRecord in `links`. Tests then feed replies or errors to the owner
 * pointer saved in that record, which is the same path a real link's callbacks take. The view
 * turns each call into a text line in `calls` and keeps meters, progress, preset names and saved
 * files in fields. SessionTest builds the session in SetUp and then gives the model the session's
 * sender, and its helpers script a whole handshake and read-all.
 */
#pragma once
// Fakes for driving the session in virtual time: links that record what is posted and let
// the test deliver replies, a provider with scripted candidates, and a view that records
// every call as a line of text.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "link/Link.h"
#include "link/engine/ManualScheduler.h"
#include "model/UnitModel.h"
#include "protocol/Command.h"
#include "session/Session.h"

namespace merida::test {

// What a fake link saw; outlives the link so tests can look after the session dropped it.
struct LinkRecord {
    LinkKind kind = LinkKind::Network;
    std::string port;
    LinkOwner* owner = nullptr;
    bool opened = false;
    bool closed = false;
    bool destroyed = false;
    // These are the values a test sees if the session never calls SetTimeOut or SetRetries; in
    // that case timeOutHistory stays empty.
    int timeOut = 800;
    int retries = 2;
    bool pollSuspended = false;
    std::uint8_t unitId = 0;
    std::uint8_t answered = 0;  // what the reply delivered now answers (0: the link does not say)
    // Each posted frame is kept twice: decoded through Command(frame, true) for its code and data,
    // and as the raw bytes together with the keep flag as given.
    struct Post {
        Command cmd;
        bool keep;
        Bytes frame;
    };
    std::vector<Post> posts;
    // Every SetTimeOut value in call order, so a test can check a temporary change and its later
    // restore, not just the final value.
    std::vector<int> timeOutHistory;

    // Codes posted, in order, as "10 13 2C" (hex).
    std::string Codes(std::size_t from = 0) const {
        // Example: posts with codes 0x10, 0x13 and 0x2C give "10 13 2C", and from = 1 gives "13
        // 2C". A from at or past the end gives an empty string.
        std::ostringstream out;
        for (std::size_t i = from; i < posts.size(); ++i) {
            char text[4];
            std::snprintf(text, sizeof text, "%02X", posts[i].cmd.code);
            out << (i == from ? "" : " ") << text;
        }
        return out.str();
    }
    // Precondition: at least one post has been recorded.
    const Post& Last() const { return posts.back(); }
};

class FakeLink final : public Link {
public:
    // The record is shared with provider.links, so it outlives this link. `opens` alone decides
    // what Open returns.
    FakeLink(std::shared_ptr<LinkRecord> record, bool opens) : record_(std::move(record)), opens_(opens) {}
    // Lets a test confirm that the session really released the link, not just closed it.
    ~FakeLink() override { record_->destroyed = true; }
    LinkKind Kind() const override { return record_->kind; }
    bool Open() override {
        record_->opened = opens_;
        return opens_;
    }
    void Close() override { record_->closed = true; }
    // Once Close has run, the link never counts as open again, because calling Open afterwards
    // does not clear `closed`.
    bool IsOpen() const override { return record_->opened && !record_->closed; }
    void Post(ByteView frame, bool keep) override {
        // Frames posted while the link is not open are dropped, so `posts` holds only frames that
        // would have gone out.
        if (!IsOpen()) return;
        record_->posts.push_back({Command(frame, true), keep, Bytes(frame.begin(), frame.end())});
    }
    void SetTimeOut(int ms) override {
        record_->timeOut = ms;
        record_->timeOutHistory.push_back(ms);
    }
    void SetRetries(int n) override { record_->retries = n; }
    void SetPollSuspended(bool suspended) override { record_->pollSuspended = suspended; }
    void SetUnitId(std::uint8_t id) override { record_->unitId = id; }
    // The session reads whatever the test last stored in `answered`; the fake never changes it
    // itself.
    std::uint8_t AnsweredCode() const override { return record_->answered; }
    void SetTrafficLog(std::function<void(std::string_view)>) override {}

private:
    std::shared_ptr<LinkRecord> record_;
    bool opens_;
};

class FakeProvider final : public LinkProvider {
public:
    bool usb = false;
    bool network = false;
    std::vector<std::string> ports;
    // Names are matched exactly as CreateLink builds them: a USB link is "USB", a network link is
    // "NET", and a serial link uses its port string.
    std::vector<std::string> unopenable;  // ports (or "USB"/"NET") whose link does not open
    std::vector<std::shared_ptr<LinkRecord>> links;
    int prepared = 0;
    int networkClosed = 0;
    int rechecked = 0;

    bool UsbDeviceClaimed() const override { return usb; }
    bool NetworkAddressKnown() const override { return network; }
    std::vector<std::string> SerialPorts() override { return ports; }
    // Every request is recorded, including links that will fail to open, so `links` grows by one
    // per attempt and LastLink always refers to the newest attempt.
    std::unique_ptr<Link> CreateLink(LinkKind kind, const std::string& port, LinkOwner& owner,
                                     std::uint8_t unitId) override {
        auto record = std::make_shared<LinkRecord>();
        record->kind = kind;
        record->port = port;
        record->owner = &owner;
        record->unitId = unitId;
        links.push_back(record);
        const std::string name = kind == LinkKind::Usb ? "USB" : kind == LinkKind::Network ? "NET" : port;
        const bool opens = std::find(unopenable.begin(), unopenable.end(), name) == unopenable.end();
        return std::make_unique<FakeLink>(record, opens);
    }
    void PrepareNetwork() override { ++prepared; }
    void NetworkClosed() override { ++networkClosed; }
    void RecheckDevices() override {
        ++rechecked;
        // The hook runs inside the session's call, so a test can, for example, set `usb` back to
        // true and the session sees the device at once.
        if (onRecheck) onRecheck();
    }
    std::function<void()> onRecheck;  // what the re-check finds (a device claimed again)
};

// Records every view call as one line ("Info SID_INFO_ERROR_UNIT").
class RecordingView final : public SessionView {
public:
    std::vector<std::string> calls;
    // Meter and progress calls are not logged in `calls`; only their latest values and an update
    // count are kept.
    MeterFrame meters{};
    int meterUpdates = 0;
    int progressPosition = 0;
    int progressMaximum = 0;
    std::string progressStatus;
    // Has 21 slots so preset numbers 1 to 20 index directly; slot 0 is never written by the view.
    std::array<std::string, 21> presetNames{};
    std::vector<std::uint8_t> savedUnitFile;
    std::vector<SessionSequence> finished;
    // The user leaves the messages open: what waits for them to close waits here until
    // CloseMessages.
    bool messagesStayOpen = false;
    std::vector<std::function<void()>> afterMessages;
    void CloseMessages() {
        // The queue is swapped out before any callback runs, so a callback that queues another
        // continuation goes into the fresh list and waits for the next CloseMessages.
        for (auto& next : std::exchange(afterMessages, {})) next();
    }

    void Log(std::string line) { calls.push_back(std::move(line)); }
    bool Saw(const std::string& line) const { return std::find(calls.begin(), calls.end(), line) != calls.end(); }
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), line));
    }
    void Clear() { calls.clear(); }

    void ShowConnectDialog() override { Log("ShowConnectDialog"); }
    void CloseConnectDialog() override { Log("CloseConnectDialog"); }
    void SetScanStatus(std::string_view key, std::string_view suffix) override {
        Log("ScanStatus " + std::string(key) + std::string(suffix));
    }
    void SetScanCounter(std::string_view text) override { Log("Counter " + std::string(text)); }
    void SetScanProgress(int position, int maximum) override {
        Log("ScanProgress " + std::to_string(position) + " " + std::to_string(maximum));
    }
    void SetScanButtonsEnabled(bool enabled) override { Log(enabled ? "ScanButtons on" : "ScanButtons off"); }
    void SetConnectControlsEnabled(bool enabled) override { Log(enabled ? "ConnectControls on" : "ConnectControls off"); }
    void SetConnectCaption(std::string_view key) override { Log("ConnectCaption " + std::string(key)); }
    void ShowOnline(std::string_view label) override { Log("Online " + std::string(label)); }
    void ShowOffline() override { Log("Offline"); }
    void SetMainWindowEnabled(bool enabled) override { Log(enabled ? "MainWindow on" : "MainWindow off"); }
    void ShowInformation(std::string_view key) override { Log("Info " + std::string(key)); }
    void WhenMessagesClosed(std::function<void()> next) override {
        // When messages are not held open, the continuation runs at once, still inside the
        // session's own call.
        if (messagesStayOpen)
            afterMessages.push_back(std::move(next));
        else
            next();
    }
    void SetProgressStatus(std::string_view key) override { progressStatus = key; }
    void SetProgress(int position, int maximum) override {
        progressPosition = position;
        progressMaximum = maximum;
    }
    void ShowProgressDialog(bool modal) override { Log(modal ? "ShowProgress modal" : "ShowProgress"); }
    void CloseProgressDialog() override { Log("CloseProgress"); }
    void ShowUnlockPrompt() override { Log("UnlockPrompt"); }
    void ShowUnlockResult(UnlockOutcome outcome) override {
        // Any outcome other than Accepted or Refused is logged as a timeout.
        Log(outcome == UnlockOutcome::Accepted  ? "Unlock accepted"
            : outcome == UnlockOutcome::Refused ? "Unlock refused"
                                                : "Unlock timed out");
    }
    void CloseUnlockPrompt() override { Log("CloseUnlockPrompt"); }
    void CloseLockDialog() override { Log("CloseLockDialog"); }
    void RefreshAllControls() override { Log("Refresh"); }
    void ShowMeters(const MeterFrame& m) override {
        meters = m;
        ++meterUpdates;
    }
    void ResetMeters() override {
        meters = {};
        Log("ResetMeters");
    }
    void ResetPresetNames() override {
        for (int i = 1; i <= 20; ++i) presetNames[static_cast<std::size_t>(i)] = "Default Preset";
    }
    void SetPresetName(int number, std::string_view name) override {
        // Numbers outside 1 to 20 are ignored and leave the names unchanged.
        if (number >= 1 && number <= 20) presetNames[static_cast<std::size_t>(number)] = name;
    }
    void ShowCurrentPreset(std::string_view label, std::string_view name) override {
        Log("Preset " + std::string(label) + " " + std::string(name));
    }
    void SaveUnitFile(ByteView bytes) override {
        savedUnitFile.assign(bytes.begin(), bytes.end());
        Log("SaveUnitFile");
    }
    void SequenceFinished(SessionSequence s) override { finished.push_back(s); }
    void UnitChanged(const Image& unit) override {
        changedUnit = unit;
        Log("UnitChanged");
    }
    Image changedUnit{};
    void StoreCutOff(int number, std::string_view name) override {
        Log("StoreCutOff " + std::to_string(number) + " " + std::string(name));
    }
    void SearchFailed() override { Log("SearchFailed"); }
    void ConnectionClosed() override { Log("ConnectionClosed"); }
};

// A reply frame from unit `id` (the sender byte).
inline Bytes ReplyFrame(std::uint8_t code, const Bytes& payload = {}, std::uint8_t id = 1) {
    // Sets byte 2 to the sender id after framing, then recomputes the last byte as the XOR of all
    // bytes before it. The old check byte was computed with the original byte 2, so it would no
    // longer match.
    Command cmd(0, code);
    cmd.data = payload;
    Bytes frame = MakeFrame(cmd, true);
    frame[2] = id;
    frame.back() = XorOf(ByteView(frame).first(frame.size() - 1));
    return frame;
}

class SessionTest : public ::testing::Test {
protected:
    ManualScheduler clock;
    UnitModel model;
    RecordingView view;
    FakeProvider provider;
    std::unique_ptr<Session> session;

    void SetUp() override {
        // The session must exist before the model is given its sender, which is why these two
        // steps come in this order.
        session = std::make_unique<Session>(model, view, clock, provider);
        model.SetSender(session->Sender());
    }
    // Destroys the session before the fixture's other members, so any link it still holds is
    // destroyed while its record can still show `destroyed`.
    void TearDown() override { session.reset(); }

    std::shared_ptr<LinkRecord> LastLink() const { return provider.links.empty() ? nullptr : provider.links.back(); }
    // Delivers a reply through the owner of the newest link, as a link would.
    void Reply(std::uint8_t code, const Bytes& payload = {}, std::uint8_t id = 1) {
        auto link = LastLink();
        // A failed ASSERT leaves only this helper; the calling test keeps running.
        ASSERT_TRUE(link);
        const Bytes frame = ReplyFrame(code, payload, id);
        // The frame goes to the owner saved when the newest link was created, even if an older
        // link is still open.
        link->owner->OnLinkFrame(frame, 0);
    }
    void Error(LinkError error) {
        auto link = LastLink();
        ASSERT_TRUE(link);
        link->owner->OnLinkError(error, 1);
    }

    // Searches over a single network candidate and completes the handshake with `status`
    // as the lock-state reply (by default: not locked; stops once 0x22 was sent).
    void ConnectNetwork(const std::string& identity = "MERIDA V010 1.00", const Bytes& status = Bytes(6, 0)) {
        // With `usb` false and no ports, the network link is the only candidate. The first Advance
        // lets the search start and post its first frame before the replies arrive.
        provider.network = true;
        session->ConnectClick();
        clock.Advance(100);
        Reply(0x10);
        Reply(0x13, Bytes(identity.begin(), identity.end()));
        // The default status is six zero bytes; the session's handling after this reply is what
        // the first Advance alone cannot reach.
        Reply(0x2C, status);
        clock.Advance(100);  // the dialog closes
    }

    // Answers the read-all sequence with the default image (current preset 0, no presets).
    void AnswerReadAll(Bytes flags = Bytes(20, 0), std::uint8_t current = 0) {
        // Replies in the order the read-all expects them: 20 flag bytes, the current preset
        // number, then 20 name records.
        Reply(0x22, flags);
        Reply(0x14, {current});
        for (int n = 0; n < 20; ++n) {
            Bytes name(15, 0);
            // Each name record is a preset index byte followed by 14 text bytes. "Preset 20" has
            // nine characters, so every name fits and the rest stays zero.
            name[0] = static_cast<std::uint8_t>(n);
            const std::string text = "Preset " + std::to_string(n + 1);
            std::copy(text.begin(), text.end(), name.begin() + 1);
            Reply(0x29, name);
        }
        const Image image = DefaultImage();
        Bytes block(image.begin(), image.end());
        // Resizes the image to 29 × 50 = 1450 bytes, zero-padding a shorter one or cutting a
        // longer one. Each page is sent as its index byte plus its 50-byte slice; for example,
        // page 3 carries bytes 150 to 199.
        block.resize(29 * 50, 0);
        for (int p = 0; p < 29; ++p) {
            Bytes page(51, 0);
            page[0] = static_cast<std::uint8_t>(p);
            std::copy(block.begin() + p * 50, block.begin() + p * 50 + 50, page.begin() + 1);
            Reply(0x24, page);
        }
    }
};

}  // namespace merida::test
