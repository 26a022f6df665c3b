#include "app/cli/OnlineCommandsRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <charconv>
#include <optional>
#include <cstdio>
#include <iostream>
#include <ostream>

#include <fcntl.h>
#include <unistd.h>

#include "link/hid/HidApiController.h"
#include "link/hid/UsbLink.h"
#include "link/qt/QtScheduler.h"
#include "link/serial/SerialLink.h"
#include "link/tcp/TcpLink.h"
#include "measure/Measurement.h"
#include "session/AnsiText.h"

namespace merida::cli {
namespace {

std::optional<long> ParseLong(std::string_view text, long min, long max) {
    long value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
    return value;
}

// What the progress bar says for each stage the session shows.
std::string_view StageText(TransferStage stage) {
    switch (stage) {
        case TransferStage::ReadingUnit: return "Reading the unit";
        case TransferStage::ReadingPresets: return "Reading presets";
        case TransferStage::WritingPresets: return "Writing presets";
        case TransferStage::StoringPreset: return "Storing the preset";
        case TransferStage::RecallingPreset: return "Recalling the preset";
        case TransferStage::WritingParameters: return "Writing parameters";
        case TransferStage::None: break;
    }
    return "Working";
}

// Passes everything to a serial link and keeps why its port did not open.
class ReportingSerialLink final : public Link {
public:
    ReportingSerialLink(std::unique_ptr<SerialLink> link, std::string& openError)
        : link_(std::move(link)), openError_(openError) {}
    LinkKind Kind() const override { return link_->Kind(); }
    bool Open() override {
        const bool ok = link_->Open();
        if (!ok) openError_ = link_->OpenError().toStdString();
        return ok;
    }
    void Close() override { link_->Close(); }
    bool IsOpen() const override { return link_->IsOpen(); }
    void Post(ByteView frame, bool keep) override { link_->Post(frame, keep); }
    void SetTimeOut(int ms) override { link_->SetTimeOut(ms); }
    void SetRetries(int n) override { link_->SetRetries(n); }
    void SetPollSuspended(bool suspended) override { link_->SetPollSuspended(suspended); }
    void SetUnitId(std::uint8_t id) override { link_->SetUnitId(id); }
    void SetExtraResends(int n) override { link_->SetExtraResends(n); }
    void SetTrafficLog(std::function<void(std::string_view)> sink) override { link_->SetTrafficLog(std::move(sink)); }
    void SetAdaptiveResend(bool on) override { link_->SetAdaptiveResend(on); }
    bool Unsent(std::uint8_t code) const override { return link_->Unsent(code); }
    std::uint8_t AnsweredCode() const override { return link_->AnsweredCode(); }

private:
    std::unique_ptr<SerialLink> link_;
    std::string& openError_;
};

}  // namespace

std::optional<std::string> ParseOnlineOptions(const Args& args, OnlineOptions& options, bool allowCount,
                                              bool allowForce, bool allowResume) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--address") {
            if (!value(v) || v.empty()) return "--address needs HOST or HOST:PORT";
            // HOST, HOST:PORT, a bare IPv6 address, or [IPv6]:PORT.
            std::string host = v;
            std::optional<std::string_view> port;
            if (v.front() == '[') {
                const auto close = v.find(']');
                if (close == std::string::npos) return "--address " + v + ": missing ]";
                host = v.substr(1, close - 1);
                if (close + 1 < v.size()) {
                    if (v[close + 1] != ':') return "--address " + v + ": expected :PORT after ]";
                    port = std::string_view(v).substr(close + 2);
                }
            } else if (const auto colon = v.find(':');
                       colon != std::string::npos && v.find(':', colon + 1) == std::string::npos) {
                host = v.substr(0, colon);
                port = std::string_view(v).substr(colon + 1);
            }
            if (port) {
                const auto number = ParseLong(*port, 1, 65535);
                if (!number) return "the port in --address " + v + " must be a number from 1 to 65535";
                options.port = static_cast<std::uint16_t>(*number);
            }
            if (host.empty()) return "--address needs a host name or address";
            options.host = host;
        } else if (a == "--serial") {
            if (!value(v) || v.empty()) return "--serial needs a device path";
            options.serial = v;
        } else if (a == "--usb") {
            options.usb = true;
        } else if (a == "--id") {
            if (!value(v)) return "--id needs a number";
            const auto id = ParseLong(v, 1, 254);
            if (!id) return "the unit ID must be a number from 1 to 254";
            options.unitId = static_cast<std::uint8_t>(*id);
        } else if (a == "--code") {
            if (!value(v)) return "--code needs the unit's lock code";
            options.code = v;
        } else if (a == "--trace") {
            options.trace = true;
        } else if (allowCount && a == "--count") {
            if (!value(v)) return "--count needs a number";
            const auto count = ParseLong(v, 1, 1000000000);
            if (!count) return "--count must be a positive number";
            options.count = *count;
        } else if (allowForce && a == "--force") {
            options.force = true;
        } else if (allowResume && a == "--resume") {
            options.resume = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return "unknown option " + a;
        } else {
            options.positional.push_back(a);
        }
    }
    const int places = (options.host ? 1 : 0) + (options.serial ? 1 : 0) + (options.usb ? 1 : 0);
    if (places == 0) return "say where the unit is: --address HOST[:PORT], --serial DEVICE or --usb";
    if (places > 1) return "give one of --address, --serial and --usb, not several";
    return std::nullopt;
}

// Text from a unit (identity, names) made safe for a terminal: control characters, C0 and
// C1, are shown as \xNN instead of reaching it raw, and so are bytes the code page does not
// read (U+F700 + byte).
std::string Visible(std::string_view utf8) {
    std::string plain;
    char buf[8];
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0u;
        if (b == 0xEF && next >= 0x9C && next <= 0x9F && i + 2 < utf8.size()) {
            // U+F700 + byte: a byte the code page does not read (session/AnsiText.h).
            const auto last = static_cast<unsigned char>(utf8[i + 2]);
            std::snprintf(buf, sizeof buf, "\\x%02X", ((next & 0x03u) << 6) | (last & 0x3Fu));
            plain += buf;
            i += 2;
        } else {
            plain += static_cast<char>(b);
        }
    }
    return measure::ControlsShown(plain);
}

// ---- Signals ----------------------------------------------------------------------------------

namespace {
volatile std::sig_atomic_t gSignal = 0;
// Written by the handler so that the event loop wakes at once: a timer would notice the
// signal only on its next tick.
int gWake[2] = {-1, -1};

void Wake() {
    if (gWake[1] < 0) return;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gWake[1], &byte, 1);
    errno = saved;
}

extern "C" void OnSignal(int signal) {
    gSignal = signal;
    Wake();
}
}  // namespace

int PendingSignal() { return gSignal; }

SignalGuard::SignalGuard() {
    gSignal = 0;
    if (gWake[0] < 0 && ::pipe2(gWake, O_NONBLOCK | O_CLOEXEC) != 0) gWake[0] = gWake[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The first signal is noticed by the event loop; a second one ends the program.
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    ::sigaction(SIGINT, &action, &previousInt_);
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGHUP, &action, &previousHup_);
    // With the terminal gone, the pipe to an SSH client may be too: the part-way message
    // then reaches nobody, but the command must still stop cleanly and keep its journal.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previousPipe_);
}

SignalGuard::~SignalGuard() {
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGHUP, &previousHup_, nullptr);
    ::sigaction(SIGPIPE, &previousPipe_, nullptr);
    gSignal = 0;
}

void SignalGuard::Raise(int signal) {
    gSignal = signal;
    Wake();
}

// ---- Links ------------------------------------------------------------------------------------

class OnlineRun::Provider final : public LinkProvider {
public:
    Provider(const OnlineOptions& options, Scheduler& scheduler, HidController* hid)
        : options_(options), scheduler_(scheduler), hid_(hid) {}

    bool UsbDeviceClaimed() const override { return hid_ && hid_->IsClaimed(); }
    bool NetworkAddressKnown() const override { return options_.host.has_value(); }
    std::vector<std::string> SerialPorts() override {
        if (options_.serial) return {*options_.serial};
        return {};
    }
    std::unique_ptr<Link> CreateLink(LinkKind kind, const std::string& port, LinkOwner& owner,
                                     std::uint8_t unitId) override {
        switch (kind) {
            case LinkKind::Network: {
                auto link = std::make_unique<TcpLink>(owner, scheduler_, unitId,
                                                       QString::fromStdString(*options_.host), options_.port);
                // Tells a refused or unreachable address from a unit that keeps silent.
                link->SetStatusSink([this](const QString& text) {
                    if (text.startsWith(QStringLiteral("Connecting IP:"))) networkConnected = true;
                });
                return link;
            }
            case LinkKind::Serial:
                return std::make_unique<ReportingSerialLink>(
                    std::make_unique<SerialLink>(owner, scheduler_, unitId, QString::fromStdString(port)), openError);
            case LinkKind::Usb:
                if (!hid_) return nullptr;
                return std::make_unique<UsbLink>(owner, scheduler_, unitId, *hid_);
        }
        return nullptr;
    }
    void RecheckDevices() override {
        if (hid_) hid_->CheckDevices();
    }

    std::string openError;
    bool networkConnected = false;  // a TCP connection to the address stood at some point

private:
    const OnlineOptions& options_;
    Scheduler& scheduler_;
    HidController* hid_;
};

// ---- The run ----------------------------------------------------------------------------------

namespace {
// Qt's own warnings (a socket written before it connected ...) are noise on a command
// line; they are shown with --trace only.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg || type == QtCriticalMsg) std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

int gArgc = 1;
char gProgram[] = "merida-cli";
char* gArgv[] = {gProgram, nullptr};
}  // namespace

OnlineRun::OnlineRun(const OnlineOptions& options, Io io, OnlineEnvironment env)
    : options_(options), io_(io), env_(env) {
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(gArgc, gArgv);
    scheduler_ = std::make_unique<QtScheduler>();
    HidController* hid = nullptr;
    if (options_.usb) {
        if (env_.hid) {
            hid = env_.hid;
        } else {
            ownHid_ = std::make_unique<HidApiController>();
            hid = ownHid_.get();
        }
    }
    provider_ = std::make_unique<Provider>(options_, *scheduler_, hid);
    session_ = std::make_unique<Session>(model_, *this, *scheduler_, *provider_);
    // A lost reply costs a few round trips, not the whole reply time-out.
    session_->SetAdaptiveResend(true);
    model_.SetSender(session_->Sender());
    if (hid) unplugged_ = QObject::connect(hid, &HidController::Unplugged, [this] { session_->UsbUnplugged(); });
    session_->SetUnitId(options_.unitId);
    if (options_.trace)
        session_->SetTrafficLog([this](std::string_view line) { io_.err << line << std::endl; });
    terminal_ = &io_.err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    if (!options_.trace) previousHandler_ = qInstallMessageHandler(QuietMessages);
}

OnlineRun::~OnlineRun() {
    QObject::disconnect(unplugged_);
    if (!options_.trace) qInstallMessageHandler(previousHandler_);
    model_.SetSender({});
    session_.reset();
    provider_.reset();
    ownHid_.reset();
    // Links destroyed above may have deferred their last calls; let them run now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scheduler_.reset();
}

std::string OnlineRun::Where() const {
    std::vector<std::string> places;
    if (options_.usb) places.push_back("USB");
    if (options_.host) places.push_back(*options_.host + ":" + std::to_string(options_.port));
    if (options_.serial) places.push_back(*options_.serial);
    std::string out;
    for (std::size_t i = 0; i < places.size(); ++i) out += (i ? (i + 1 == places.size() ? " or " : ", ") : "") + places[i];
    return out;
}

int OnlineRun::Fail(const std::string& message, int status) {
    if (!failed_) {
        DrawProgress(true);
        failed_ = true;
        status_ = status;
        failure_ = message;
        if (!quiet_) io_.err << "merida-cli: " << message << std::endl;
    }
    return status_;
}

void OnlineRun::ClearFailure() {
    failed_ = false;
    interrupted_ = false;
    stalled_ = false;
    failure_.clear();
    status_ = kExitOk;
}

int OnlineRun::Report() {
    if (failed_ && quiet_) io_.err << "merida-cli: " << failure_ << std::endl;
    return status_;
}

bool OnlineRun::RunUntil(const std::function<bool()>& done) {
    Run(done);
    return !failed_;
}

void OnlineRun::Run(const std::function<bool()>& done, int checkMs) {
    if (failed_ || done()) return;
    QEventLoop loop;
    QTimer check;
    // Woken by the view calls below; the timer only notices a stall.
    check.setInterval(checkMs);
    lastProgress_ = scheduler_->Now();
    const auto step = [&] {
        if (tick_) tick_();
        if (failed_ || done()) {
            loop.quit();
            return;
        }
        if (const int signal = PendingSignal(); signal != 0 && signalsFail_) {
            interrupted_ = true;
            Fail("interrupted", 128 + signal);
            loop.quit();
            return;
        }
        // A transfer's steps count as progress even where the progress shown moves only
        // once per preset.
        if (session_->StepsAnswered() != lastSteps_) {
            lastSteps_ = session_->StepsAnswered();
            Progressed();
        }
        if (scheduler_->Now() - lastProgress_ > env_.stallMs) {
            stalled_ = true;
            Fail("the unit stopped answering what was asked of it");
            loop.quit();
        }
    };
    QObject::connect(&check, &QTimer::timeout, &loop, step);
    std::optional<QSocketNotifier> wake;
    if (gWake[0] >= 0) {
        wake.emplace(gWake[0], QSocketNotifier::Read);
        QObject::connect(&*wake, &QSocketNotifier::activated, &loop, [&] {
            char bytes[16];
            while (::read(gWake[0], bytes, sizeof bytes) > 0) {
            }
            step();
        });
    }
    check.start();
    // A signal that came before the loop started is seen on its first turn.
    if (PendingSignal() != 0) QTimer::singleShot(0, &loop, step);
    loop.exec();
}

void OnlineRun::Progressed() { lastProgress_ = scheduler_->Now(); }

void OnlineRun::Pause(int ms) {
    const auto until = scheduler_->Now() + ms;
    Run([&] { return scheduler_->Now() >= until; });
}

bool OnlineRun::Connect(const std::optional<std::string>& code) {
    code_ = code;
    codeSubmitted_ = false;
    lockedWithoutCode_ = false;
    closed_ = false;
    if (options_.usb && provider_) {
        HidController* hid = env_.hid ? env_.hid : ownHid_.get();
        const auto claim = hid->ClaimUnit();
        if (!claim.Ok() && !options_.host && !options_.serial) {
            Fail(claim.error == HidClaimError::NotFound ? "no MERIDA is plugged in over USB" : claim.message.toStdString());
            return false;
        }
    }
    awaited_ = SessionSequence::ReadAll;
    sequenceDone_ = false;
    otherUnitId_.reset();
    connectAnswered_ = false;
    const bool wasQuiet = quiet_;
    quiet_ = true;  // the failure may be restated below
    session_->ConnectClick();
    Run([&] { return sequenceDone_; });
    awaited_.reset();
    if (!failed_ && sequenceDone_) {
        quiet_ = wasQuiet;
        return true;
    }
    if (otherUnitId_ && *otherUnitId_ >= 1 && *otherUnitId_ <= 254 && !interrupted_ && !probing_) {
        // Give the --id hint only when it is true: ask the other ID once, quietly.
        const std::uint8_t other = *otherUnitId_;
        const std::string failure = failure_;
        probing_ = true;
        Finish();
        ClearFailure();
        session_->SetUnitId(other);
        awaited_ = SessionSequence::ReadAll;
        sequenceDone_ = false;
        otherUnitId_.reset();
    connectAnswered_ = false;
        session_->ConnectClick();
        // The handshake is enough: the unit answered its identity request under that ID.
        Run([&] { return sequenceDone_ || session_->IsOnline() || session_->UnitReportedLocked(); });
        const bool answers = !failed_ && (sequenceDone_ || session_->IsOnline());
        awaited_.reset();
        Finish();
        ClearFailure();
        session_->SetUnitId(options_.unitId);
        quiet_ = wasQuiet;
        probing_ = false;
        Fail(answers ? "the unit at " + Where() + " has ID " + std::to_string(other) + ", not " +
                           std::to_string(options_.unitId) + " (give --id " + std::to_string(other) + ")"
                     : failure + ", and does not answer requests for ID " + std::to_string(other));
        return false;
    }
    quiet_ = wasQuiet;
    if (failed_ && !quiet_) io_.err << "merida-cli: " << failure_ << std::endl;
    return false;
}

bool OnlineRun::WaitFor(SessionSequence sequence) {
    if (failed_) return false;
    awaited_ = sequence;
    sequenceDone_ = false;
    Run([&] { return sequenceDone_; });
    awaited_.reset();
    return !failed_ && sequenceDone_;
}

bool OnlineRun::WaitForClose() {
    expectClose_ = true;
    // After Ctrl-C, SIGTERM or SIGHUP the link closes as soon as the disconnect notice has left,
    // not when the session's own 300 ms disconnect timer ends it.
    const bool interrupted = PendingSignal() != 0;
    const auto until = scheduler_->Now() + kGoodbyeAfterSignalMs;
    Run(
        [&] {
            return closed_ || !session_->ActiveLinkKind() ||
                   (interrupted && (session_->DisconnectNoticeSent() || scheduler_->Now() >= until));
        },
        interrupted ? 1 : 10);
    if (interrupted && session_->ActiveLinkKind()) session_->CloseAllLinks();
    expectClose_ = false;
    return !failed_;
}

void OnlineRun::Disconnect() {
    if (!session_->IsOnline()) return;
    expectClose_ = true;
    session_->ConnectClick();
    WaitForClose();
}

void OnlineRun::Finish() {
    DrawProgress(true);
    if (!session_->ActiveLinkKind()) return;
    expectClose_ = true;
    const bool wasFailed = failed_;
    const bool signalsFailed = signalsFail_;
    failed_ = false;       // run the loop for the goodbye even after a failure
    signalsFail_ = false;  // and after an interruption
    if (session_->IsOnline()) session_->ConnectClick();
    // After Ctrl-C, SIGTERM or SIGHUP the link closes as soon as the disconnect notice has left,
    // not when the session's own 300 ms disconnect timer ends it.
    const bool interrupted = PendingSignal() != 0;
    const auto until = scheduler_->Now() + (interrupted ? kGoodbyeAfterSignalMs : 2000);
    Run(
        [&] {
            return !session_->ActiveLinkKind() || (interrupted && session_->DisconnectNoticeSent()) ||
                   scheduler_->Now() >= until;
        },
        interrupted ? 1 : 10);
    if (session_->ActiveLinkKind()) session_->CloseAllLinks();
    failed_ = failed_ || wasFailed;
    signalsFail_ = signalsFailed;
}

// ---- SessionView ------------------------------------------------------------------------------

void OnlineRun::SetScanStatus(std::string_view, std::string_view) { Progressed(); }

void OnlineRun::CandidateLinkBroke() {
    // A serial port that does not open: the search would only wait out its watchdog.
    if (session_->IsSearching() && !options_.host && !options_.usb) {
        Fail("cannot open " + *options_.serial +
             (provider_->openError.empty() ? std::string() : ": " + provider_->openError));
    }
}

void OnlineRun::ShowOnline(std::string_view) { Progressed(); }

// A text the session shows as it stands (the USB device's read error).
void OnlineRun::ShowInformation(std::string_view text) { Fail(std::string(text)); }

void OnlineRun::SequenceFailed(const Failure& failure) {
    // Appended rather than concatenated: GCC 12 at -O3 warns falsely (restrict) on
    // `"\"" + std::string&&`.
    std::string identity(1, '"');
    identity.append(Visible(session_->Identity())).push_back('"');
    using Kind = Failure::Kind;
    std::string message;
    int status = kExitDevice;
    switch (failure.kind) {
        case Kind::NotAUnit: message = "the device at " + Where() + " is not a MERIDA (it calls itself " + identity + ")"; break;
        case Kind::OtherVersion:
            message = "the unit at " + Where() + " speaks another protocol version (it calls itself " + identity +
                      "; this program speaks MERIDA V010)";
            break;
        case Kind::NothingStored: message = "the unit holds no stored preset: there is nothing to back up"; break;
        case Kind::NotConnected: message = "no unit is connected"; break;
        case Kind::NotAUnitFile:
        case Kind::NotAPresetFile:
            message = "the file is not a MERIDA file";
            status = kExitUsage;
            break;
        case Kind::NoLockState:
        case Kind::Garbled:
            message = failure.sequence == SessionSequence::Download
                          ? "the unit's answers to the restore made no sense; it was stopped part way"
                          : "the unit's answers made no sense; the operation was stopped";
            break;
        case Kind::PresetsKeptChanging: message = failure.detail; break;
    }
    Fail(message, status);
}

void OnlineRun::SetProgressStage(TransferStage stage) {
    progressStage_ = stage;
    Progressed();
}

void OnlineRun::SetProgress(int position, int maximum) {
    progressPosition_ = position;
    progressMaximum_ = maximum;
    Progressed();
    if (progressStage_ != TransferStage::None) DrawProgress(false);
}

void OnlineRun::CloseProgressDialog() { DrawProgress(true); }

void OnlineRun::DrawProgress(bool final) {
    if (!terminal_) return;
    if (final) {
        if (progressShown_) io_.err << "\r\033[K" << std::flush;
        progressShown_ = false;
        return;
    }
    constexpr int kWidth = 30;
    const int maximum = std::max(progressMaximum_, 1);
    const int position = std::clamp(progressPosition_, 0, maximum);
    const int filled = position * kWidth / maximum;
    io_.err << "\r" << StageText(progressStage_) << " [" << std::string(static_cast<std::size_t>(filled), '#')
            << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << position << "/" << maximum
            << "\033[K" << std::flush;
    progressShown_ = true;
}

void OnlineRun::ShowUnlockPrompt() {
    Progressed();
    if (code_ && !codeSubmitted_) {
        codeSubmitted_ = true;
        session_->SubmitUnlockCode(*code_);
        return;
    }
    lockedWithoutCode_ = true;
    Fail("the unit is locked: give its code with --code CODE, or unlock it with 'merida-cli unlock CODE'");
    expectClose_ = true;
    session_->CancelUnlock();
}

void OnlineRun::ShowUnlockResult(UnlockOutcome outcome) {
    Progressed();
    switch (outcome) {
        case UnlockOutcome::Accepted:
            // The unit keeps no lock once it took the code: say so, the user meant a one-off.
            if (options_.code)
                io_.err << "merida-cli: unlocked with the code; the unit stays unlocked until it is locked again"
                        << std::endl;
            break;
        case UnlockOutcome::Refused:
            Fail("the unit refused the lock code");
            expectClose_ = true;
            session_->CancelUnlock();
            break;
        case UnlockOutcome::TimedOut:
            Fail("the unit did not answer the lock code");
            expectClose_ = true;  // the session disconnects by itself
            break;
    }
}

void OnlineRun::ShowMeters(const MeterFrame& meters) {
    Progressed();
    if (onMeters_ && !onMeters_(meters)) sequenceDone_ = true;
}

void OnlineRun::ResetPresetNames() {
    for (std::size_t i = 1; i < presetNames_.size(); ++i) presetNames_[i] = "Default Preset";
}

void OnlineRun::SetPresetName(int number, std::string_view name) {
    Progressed();
    if (number >= 1 && number <= 20) presetNames_[static_cast<std::size_t>(number)] = name;
}

void OnlineRun::ShowCurrentPreset(std::string_view label, std::string_view name) {
    currentLabel_ = label;
    currentName_ = name;
}

void OnlineRun::SaveUnitFile(ByteView unitFile) { uploaded_.assign(unitFile.begin(), unitFile.end()); }

void OnlineRun::SequenceFinished(SessionSequence sequence) {
    Progressed();
    if (awaited_ && *awaited_ == sequence) sequenceDone_ = true;
}

void OnlineRun::SearchFailed() {
    const std::string asked = std::to_string(options_.unitId);
    if (otherUnitId_ && (*otherUnitId_ == 0 || *otherUnitId_ == 255)) {
        // No unit has these IDs: the editor's own frames (sender 0) came back.
        Fail("something at " + Where() + " sends back frames with ID " + std::to_string(*otherUnitId_) +
             ", which no unit has (a line that echoes what is sent?); it is not a MERIDA");
    } else if (otherUnitId_) {
        // Whether the hint is true is found out by Connect, which asks that ID once.
        Fail("a unit at " + Where() + " answered as ID " + std::to_string(*otherUnitId_) + " to a request for ID " +
             asked);
    } else if (connectAnswered_) {
        // Its next answer came too late (a very slow link) or not at all.
        Fail("the unit at " + Where() + " answered the connect request, but not the requests after it in time");
    } else if (options_.host && !options_.serial && !options_.usb && !provider_->networkConnected) {
        Fail("nothing accepts a connection at " + Where() + " (refused or unreachable)");
    } else if (options_.host && provider_->networkConnected && !options_.serial && !options_.usb) {
        // A unit takes one network connection at a time and may accept another without
        // ever serving it: the likely cause is a program that holds the unit, not a
        // missing unit.
        Fail("the connection to " + Where() +
             " was accepted, but nothing answered: another program (an editor, another merida-cli) may hold the "
             "unit's network connection; close it and try again, or use the serial port");
    } else {
        Fail("no unit answered at " + Where() + (options_.host && provider_->networkConnected
                                                     ? " (the connection was made, but nothing replied)"
                                                     : ""));
    }
}

void OnlineRun::ConnectionClosed() {
    closed_ = true;
    if (!expectClose_) Fail("the connection to the unit was lost");
}

}  // namespace merida::cli
