// merida-editor: the main window, connected to the unit by itself at start-up.
//
// Without options the program starts as it always has: English, unit ID 1, the unit at
// 192.168.1.101, and the automatic connection search 300 ms after the window is up.

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplashScreen>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <initializer_list>
#include <optional>
#include <string>
#include <time.h>
#include <unistd.h>

#include "link/hid/HidApiController.h"
#include "link/qt/QtScheduler.h"
#include "session/AnsiText.h"
#include "session/Session.h"
#include "ui/DialogRunner.h"
#include "ui/EditHistory.h"
#include "app/editor/EditorLinks.h"
#include "ui/EditorDialogs.h"
#include "ui/Measurements.h"
#include "ui/window/MainWindow.h"
#include "ui/dialogs/ChannelNameDialog.h"
#include "ui/dialogs/FilterFileDialog.h"
#include "ui/dialogs/FitDialog.h"
#include "ui/dialogs/LinkCopyDialog.h"
#include "ui/window/FileCommands.h"
#include "ui/dialogs/ConnectDialog.h"
#include "ui/dialogs/PresetsDialog.h"
#include "ui/dialogs/CodeTableDialog.h"
#include "ui/Theme.h"
#include "ui/pages/ChannelPage.h"
#include "ui/pages/EqEditor.h"

namespace {

using merida::DialogId;
using merida::ChannelNameDialog;
using merida::FilterFileDialog;
using merida::MainWindow;
using merida::PresetListDialog;
using merida::PresetNameDialog;

// The editor's one kept setting: the code page of names chosen in the Edit menu (0: the
// locale's), in merida-editor/merida-editor.conf of the user's configuration folder.
constexpr const char* kCodePageKey = "names/codePage";

// An exception that escapes an event handler is shown and the program keeps running.
class EditorApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            QMessageBox::critical(nullptr, applicationName(), QString::fromLocal8Bit(e.what()));
        } catch (...) {
            QMessageBox::critical(nullptr, applicationName(), QStringLiteral("Unknown error"));
        }
        return false;
    }
};

// Milliseconds since this process was created, from the kernel's record of its start
// (10 ms resolution); negative when it cannot be read.
double MillisSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // Field 22 (starttime) counts after the command name, which may hold blanks.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20) return -1;
    const double ticks = fields[19].toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMs - ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

QPixmap SplashPicture() {
    QPixmap pixmap(420, 220);
    pixmap.fill(merida::theme::kWindow);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(merida::theme::kBlockBorder, 2));
    p.drawRect(pixmap.rect().adjusted(1, 1, -2, -2));
    QFont title(QStringLiteral("DejaVu Sans"), 18, QFont::Bold);
    p.setFont(title);
    p.setPen(merida::theme::kText);
    p.drawText(QRect(0, 40, 420, 40), Qt::AlignCenter, QStringLiteral("MERIDA Processor Editor"));
    QFont small(QStringLiteral("DejaVu Sans"), 10);
    p.setFont(small);
    p.setPen(merida::theme::kSelectedCaption);
    p.drawText(QRect(0, 86, 420, 24), Qt::AlignCenter, QStringLiteral("V 1.05"));
    p.setPen(merida::theme::kDimText);
    p.drawText(QRect(0, 118, 420, 24), Qt::AlignCenter, QStringLiteral("Halvane Professional Audio"));
    p.drawText(QRect(0, 170, 420, 24), Qt::AlignCenter, QStringLiteral("Loading Program...."));
    return pixmap;
}

struct AddressOption {
    std::array<int, 4> octets{};
    std::optional<quint16> port;
};

// "HOST" or "HOST:PORT"; HOST a dotted IPv4 address ("192.168.1.101", blanks around it
// allowed) or "localhost".
std::optional<AddressOption> ParseAddress(const QString& text) {
    QString host = text;
    AddressOption result;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        const uint port = text.mid(colon + 1).toUInt(&ok);
        if (!ok || port == 0 || port > 65535) return std::nullopt;
        result.port = static_cast<quint16>(port);
        host = text.left(colon);
    }
    if (host == QLatin1String("localhost")) host = QStringLiteral("127.0.0.1");
    in_addr address{};
    if (inet_pton(AF_INET, host.trimmed().toLatin1().constData(), &address) != 1) return std::nullopt;
    const quint32 v = ntohl(address.s_addr);
    result.octets = {static_cast<int>((v >> 24) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
                     static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)};
    return result;
}

// Hidden helpers for the documentation and for measuring start-up.
class ScreenshotTaker : public QObject {
public:
    ScreenshotTaker(MainWindow& window, QString file, QString target, int delayMs)
        : window_(window), file_(std::move(file)), target_(std::move(target)) {
        if (target_ == QLatin1String("codes")) window_.dialogs().Of<merida::CodeTableDialog>(DialogId::CodeTableEnglish).show();
        // A feature dialog ("dialog:store", ...) is shown, without blocking, once the window
        // has had time to connect and read the unit.
        // The fit dialog waits for the measurement (--measurement), loaded once the unit is read.
        const int dialogAt = target_ == QLatin1String("dialog:fit") ? std::max(0, delayMs - 500) : delayMs / 2;
        if (FeatureDialog() != nullptr) QTimer::singleShot(dialogAt, this, [this] { ShowFeatureDialog(); });
        if (target_ == QLatin1String("editmenu")) QTimer::singleShot(delayMs / 2, this, [this] { ShowEditMenu(); });
        QTimer::singleShot(delayMs, this, [this] { Take(); });
    }

private:
    // "dialog:NAME" names a dialog by its registry name.
    QDialog* FeatureDialog() const {
        if (!target_.startsWith(QLatin1String("dialog:"))) return nullptr;
        const auto id = merida::EditorDialogs::ByName(QStringView(target_).mid(7));
        return id ? window_.dialogs().Get(*id) : nullptr;
    }
    void ShowFeatureDialog() {
        if (target_ == QLatin1String("dialog:storename")) {
            if (auto* d = window_.dialogs().As<PresetNameDialog>(DialogId::StoreName))
                d->Open(PresetListDialog::Mode::Store, 4, QStringLiteral("U05"), QString::fromUtf8("Bühne"));
        } else if (target_ == QLatin1String("dialog:channelname")) {
            if (auto* d = window_.dialogs().As<ChannelNameDialog>(DialogId::ChannelNameEdit)) d->SetChannel(2, QStringLiteral("InC"));
        } else if (target_ == QLatin1String("dialog:importfilters")) {
            // A headphone-correction style file with more filters than Out3 has bands.
            static constexpr std::string_view kSample =
                "Preamp: -6.2 dB\n"
                "Filter 1: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.70\n"
                "Filter 2: ON PK Fc 180 Hz Gain -3.1 dB Q 1.41\n"
                "Filter 3: ON PK Fc 1783 Hz Gain 3.4 dB Q 1.20\n"
                "Filter 4: ON PK Fc 3100 Hz Gain -4.25 dB Q 4.00\n"
                "Filter 5: ON NO Fc 6000 Hz\n"
                "Filter 6: ON HSC Fc 10000 Hz Gain -14.0 dB Q 5.00\n"
                "Filter 7: OFF PK Fc 12500 Hz Gain 1.0 dB Q 2.00\n";
            if (auto* d = window_.dialogs().As<FilterFileDialog>(DialogId::ImportFilters))
                d->SetFile(QStringLiteral("ParametricEQ.txt"), std::vector<std::uint8_t>(kSample.begin(), kSample.end()), 6);
        } else if (target_ == QLatin1String("dialog:exportfilters")) {
            if (auto* d = window_.dialogs().As<FilterFileDialog>(DialogId::ExportFilters)) d->SetChannel(6);
        } else if (target_ == QLatin1String("dialog:fit")) {
            // The measurement of the page shown (--measurement), fitted but not applied.
            if (auto* d = window_.dialogs().As<merida::FitDialog>(DialogId::Fit);
                d != nullptr && d->SetChannel(window_.model().PageHead(window_.ShownChannel())))
                d->btnFitClick();
        } else if (target_ == QLatin1String("dialog:differences")) {
            CompareOnceIdle();
            return;
        }
        QDialog* dialog = FeatureDialog();
        dialog->show();
        dialog->adjustSize();
        if (target_ == QLatin1String("dialog:link")) {
            // A row changed, so that the dialog says what Set would replace.
            QTimer::singleShot(300, this, [this] {
                if (auto* d = window_.dialogs().As<merida::LinkDialog>(DialogId::Link)) {
                    d->Toggle(3, 2)->click();
                    d->adjustSize();
                }
            });
        }
    }
    // "Compare with unit" once the unit has been read, after the editor's Out3 gain and
    // InB delay were changed behind the unit's back: the dialog lists the differences.
    void CompareOnceIdle() {
        merida::Session* session = window_.session();
        if (session == nullptr) return;
        if (!session->IsLevelPolling() || session->SequenceRunning()) {
            QTimer::singleShot(200, this, [this] { CompareOnceIdle(); });
            return;
        }
        {
            merida::SuppressSending quiet(window_.model());
            window_.model().SetGain(6, window_.model().GetGain(6) - 30);
            window_.model().SetDelay(1, 480);
        }
        window_.files().CompareWithUnit();
    }
    // Two steps, the second undone: the Edit menu names both.
    void ShowEditMenu() {
        merida::UnitModel& model = window_.model();
        model.SetGain(6, model.GetGain(6) + 30);
        window_.history().CloseStep();
        merida::PeqBand band = model.GetPeqBand(6, 1);
        band.gain = 135;
        model.SetPeqBand(6, 1, band, model.IsPeqBandBypassed(6, 1));
        window_.history().Undo();
        window_.history().Undo();
        window_.history().Redo();
        menu_ = window_.findChild<QMenu*>(QStringLiteral("Edit"));
        if (menu_ == nullptr) return;
        const QRect item = window_.menuBar()->actionGeometry(menu_->menuAction());
        menu_->popup(window_.menuBar()->mapToGlobal(item.bottomLeft()));
    }
    void Take() {
        QPixmap picture = target_ == QLatin1String("codes") ? window_.dialogs().Of<merida::CodeTableDialog>(DialogId::CodeTableEnglish).grab() : window_.grab();
        QWidget* over = target_ == QLatin1String("connect") ? &window_.dialogs().Of<merida::ConnectDialog>(DialogId::Network) : FeatureDialog();
        if (over != nullptr) {
            // The dialog over the window it belongs to, framed and centred.
            const QPixmap dialog = over->grab();
            QPainter painter(&picture);
            const QPoint at((picture.width() - dialog.width()) / 2, (picture.height() - dialog.height()) / 3);
            painter.fillRect(QRect(at, dialog.size()).adjusted(-3, -3, 3, 3), merida::theme::kBlockBorder);
            painter.drawPixmap(at, dialog);
        }
        if (menu_ != nullptr && menu_->isVisible()) {
            QPainter painter(&picture);
            painter.drawPixmap(window_.mapFromGlobal(menu_->mapToGlobal(QPoint(0, 0))), menu_->grab());
        }
        const bool ok = picture.save(file_);
        std::fprintf(stderr, "%s %s\n", ok ? "saved" : "could not save", qPrintable(file_));
        QCoreApplication::exit(ok ? 0 : 1);
    }
    MainWindow& window_;
    QString file_;
    QString target_;
    QMenu* menu_ = nullptr;
};

// Resident memory of this process in MiB (VmRSS), or -1 where /proc says nothing.
double ResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1.0;
}

// After `seconds` (time to connect and read the unit): the resident memory with the pages
// built so far, then with every page shown once; then the program ends.
void ReportMemory(MainWindow& window, int seconds) {
    QTimer::singleShot(seconds * 1000, &window, [&window] {
        std::printf("rss_mib_before_pages=%.1f online=%d\n", ResidentMiB(), window.IsOnline() ? 1 : 0);
        for (int p = 0; p < merida::page::kCount; ++p) {
            window.rzbMenuInAClick(p);
            QCoreApplication::processEvents();
        }
        window.rzbMenuInAClick(merida::page::kGain);
        QCoreApplication::processEvents();
        std::printf("rss_mib_every_page=%.1f\n", ResidentMiB());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}

// The milliseconds from the start until the unit has been read (on line, its levels
// polled), then the program ends; after a minute without that, -1.
void ReportConnect(MainWindow& window, QElapsedTimer fromStart) {
    auto* check = new QTimer(&window);
    QObject::connect(check, &QTimer::timeout, &window, [&window, fromStart] {
        const bool read = window.IsOnline() && window.session() != nullptr && window.session()->IsLevelPolling();
        if (!read && fromStart.elapsed() < 60000) return;
        std::printf("connect_and_read_ms=%lld\n", read ? static_cast<long long>(fromStart.elapsed()) : -1LL);
        std::fflush(stdout);
        QCoreApplication::exit(read ? 0 : 1);
    });
    check->start(5);
}

class FirstPaintReporter : public QObject {
public:
    explicit FirstPaintReporter(QElapsedTimer fromMain) : fromMain_(fromMain) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            done_ = true;
            // Report once this paint has finished.
            QTimer::singleShot(0, this, [this] {
                std::printf("startup_ms=%.1f main_ms=%lld\n", MillisSinceProcessStart(),
                            static_cast<long long>(fromMain_.elapsed()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QElapsedTimer fromMain_;
    bool done_ = false;
};

// Qt's own command-line options (QGuiApplication and QApplication take them out of argv
// themselves): known to the early parse only so that it does not call them unknown.
void AddQtOptions(QCommandLineParser& parser) {
    const auto add = [&parser](std::initializer_list<const char*> names, bool takesValue) {
        for (const char* name : names) {
            QCommandLineOption option{QString::fromLatin1(name)};
            if (takesValue) option.setValueName(QStringLiteral("VALUE"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    };
    add({"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
         "qwindowtitle", "session", "display", "geometry", "style", "stylesheet"},
        true);
    add({"reverse", "widgetcount", "qmljsdebugger"}, false);
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer fromMain;
    fromMain.start();

    // The command line is read before the application object exists: creating it needs a
    // display, and --help or a mistyped option must not.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Editor for the Halvane MERIDA loudspeaker processor."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption addressOption(QStringLiteral("address"),
                                           QStringLiteral("Unit address for the network link (default 192.168.1.101:9761)."),
                                           QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption serialOption(QStringLiteral("serial"),
                                          QStringLiteral("Also try this serial device (may be repeated), "
                                                         "e.g. the simulator's pseudo-terminal."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption noConnectOption(QStringLiteral("no-connect"),
                                             QStringLiteral("Start offline, without the automatic search."));
    const QCommandLineOption languageOption(QStringLiteral("language"),
                                            QStringLiteral("Captions in english (default) or chinese."),
                                            QStringLiteral("LANGUAGE"));
    const QCommandLineOption codePageOption(
        QStringLiteral("code-page"),
        QStringLiteral("Read and write names and lock codes in code page N: 1252 (Western), 936 (GBK), 950 (Big5), "
                       "932 (Shift JIS) or 949 (Korean). Default: the one chosen in Edit > Code page of names, else "
                       "the one Windows would use for the locale (LC_ALL, LC_CTYPE, LANG)."),
        QStringLiteral("N"));
    QCommandLineOption screenshotOption(QStringLiteral("screenshot"), QStringLiteral("Save a picture and quit."),
                                        QStringLiteral("FILE"));
    QCommandLineOption screenshotDelayOption(QStringLiteral("screenshot-delay"), QStringLiteral("Delay in ms."),
                                             QStringLiteral("MS"), QStringLiteral("500"));
    QCommandLineOption screenshotOfOption(QStringLiteral("screenshot-of"), QStringLiteral("window, connect, codes, editmenu or dialog:NAME (store, recall, storename, factory, link, copy, lock, unlock, testtone, channelname, namelist, importfilters, exportfilters, fit, differences)."),
                                          QStringLiteral("WHAT"), QStringLiteral("window"));
    QCommandLineOption pageOption(QStringLiteral("page"), QStringLiteral("Page to show (0-18)."), QStringLiteral("N"));
    QCommandLineOption bandOption(QStringLiteral("select-band"),
                                  QStringLiteral("Select PEQ band N (1-9) of the channel page shown, before the screenshot."),
                                  QStringLiteral("N"));
    QCommandLineOption measurementOption(QStringLiteral("measurement"),
                                         QStringLiteral("Load this measurement onto the channel page shown (--page), before the screenshot."),
                                         QStringLiteral("FILE"));
    QCommandLineOption fitOption(QStringLiteral("fit"),
                                 QStringLiteral("Fit every band of that channel to the measurement and apply them, before the screenshot."));
    QCommandLineOption memoryOption(QStringLiteral("memory-report"),
                                    QStringLiteral("After SECONDS, print the resident memory, show every page once, print it again and quit."),
                                    QStringLiteral("SECONDS"));
    QCommandLineOption connectReportOption(QStringLiteral("connect-report"),
                                           QStringLiteral("Print the time until the unit has been read, and quit."));
    QCommandLineOption startupOption(QStringLiteral("startup-report"),
                                     QStringLiteral("Print the start-up time and quit."));
    for (QCommandLineOption* hidden :
         {&screenshotOption, &screenshotDelayOption, &screenshotOfOption, &pageOption, &bandOption, &startupOption, &connectReportOption,
          &memoryOption, &measurementOption, &fitOption}) {
        hidden->setFlags(QCommandLineOption::HiddenFromHelp);
    }
    parser.addOptions({addressOption, serialOption, noConnectOption, languageOption, codePageOption, screenshotOption,
                       screenshotDelayOption, screenshotOfOption, pageOption, bandOption, startupOption, connectReportOption, memoryOption,
                       measurementOption, fitOption});
    AddQtOptions(parser);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "merida-editor: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        QString help = parser.helpText();
        // Without an application object the parser cannot know the program's name.
        help.replace(QLatin1String("<executable_name>"), QLatin1String("merida-editor"));
        std::fputs(qPrintable(help), stdout);
        return 0;
    }

    std::optional<AddressOption> address;
    if (parser.isSet(addressOption)) {
        address = ParseAddress(parser.value(addressOption));
        if (!address) {
            std::fprintf(stderr, "merida-editor: --address wants an IPv4 address, optionally with :PORT\n");
            return 2;
        }
    }
    const QString language = parser.value(languageOption).toLower();
    if (!language.isEmpty() && language != QLatin1String("english") && language != QLatin1String("chinese")) {
        std::fprintf(stderr, "merida-editor: --language is english or chinese\n");
        return 2;
    }
    std::optional<int> codePage;
    if (parser.isSet(codePageOption)) {
        bool ok = false;
        const int number = parser.value(codePageOption).toInt(&ok);
        if (!ok || !merida::CodePageFromNumber(number)) {
            std::fprintf(stderr, "merida-editor: --code-page must be %s\n", std::string(merida::CodePageNumbers()).c_str());
            return 2;
        }
        codePage = number;
    }
    const bool measuring = parser.isSet(startupOption);
    const bool screenshot = parser.isSet(screenshotOption);

    EditorApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(merida::kApplicationTitle));
    QCoreApplication::setApplicationVersion(QLatin1String(merida::kVersionText));
    // The installed menu entry's name: Wayland matches the window to it (and so to its icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.merida_editor.MeridaEditor"));

    merida::theme::Apply(app);
    // The splash shows while the window is built and goes when the window is up; it never
    // waits on anything.
    std::optional<QSplashScreen> splash;
    if (!measuring && !screenshot) {
        splash.emplace(SplashPicture());
        splash->show();
        app.processEvents();
    }

    merida::QtScheduler scheduler;
    merida::HidApiController hid;
    MainWindow* windowPtr = nullptr;
    merida::EditorLinks links(scheduler, &hid, [&windowPtr] {
        return windowPtr != nullptr ? windowPtr->context().network() : merida::NetworkSettings{};
    });
    for (const QString& path : parser.values(serialOption)) links.AddSerialPort(path);

    merida::ModalDialogRunner runner;
    MainWindow::Options options;
    options.scheduler = &scheduler;
    options.links = &links;
    options.autoConnect = !parser.isSet(noConnectOption) && !measuring;
    MainWindow window(runner, options);
    windowPtr = &window;
    if (address) {
        window.context().SetAddress(address->octets);
        if (address->port) window.context().SetNetworkPort(*address->port);
    }
    if (language == QLatin1String("chinese")) window.SelectLanguage(0);
    // The code page of names: the option for this run, else the user's choice from the Edit
    // menu (kept from run to run), else the locale's.
    {
        QSettings settings(QStringLiteral("merida-editor"), QStringLiteral("merida-editor"));
        const int saved = settings.value(QLatin1String(kCodePageKey), 0).toInt();
        window.SelectCodePage(codePage.value_or(merida::CodePageFromNumber(saved) ? saved : 0));
    }
    QObject::connect(&window, &MainWindow::codePageChosen, &window, [](int number) {
        QSettings settings(QStringLiteral("merida-editor"), QStringLiteral("merida-editor"));
        settings.setValue(QLatin1String(kCodePageKey), number);
    });
    if (parser.isSet(pageOption)) window.rzbMenuInAClick(parser.value(pageOption).toInt());
    if (parser.isSet(measurementOption) && parser.isSet(pageOption)) {
        // Once the unit has been read (its pages would overwrite fitted bands), before a band
        // is selected and the picture taken.
        const int ch = window.model().PageHead(parser.value(pageOption).toInt());
        const QString file = parser.value(measurementOption);
        const bool fit = parser.isSet(fitOption);
        const int delay = parser.value(screenshotDelayOption).toInt();
        // Retries every 20 ms until the unit has been read, for at most 3 s (offline at once).
        // Only a pending timer owns the closure: it goes with the last try.
        auto load = std::make_shared<std::function<void()>>();
        auto tries = std::make_shared<int>(150);
        *load = [&window, ch, file, fit, self = std::weak_ptr<std::function<void()>>(load), tries] {
            if (window.session() != nullptr && !window.session()->IsLevelPolling() && --*tries > 0) {
                if (auto again = self.lock()) QTimer::singleShot(20, &window, [again] { (*again)(); });
                return;
            }
            merida::MeasurementFile read = merida::ReadMeasurementFile(file);
            if (!read.measurement) {
                std::fprintf(stderr, "merida-editor: %s: %s\n", qPrintable(file), qPrintable(read.error));
                return;
            }
            window.context().measurements().Load(ch, std::move(*read.measurement), QFileInfo(file).fileName());
            auto* dialog = window.dialogs().As<merida::FitDialog>(DialogId::Fit);
            if (!fit || dialog == nullptr || !dialog->SetChannel(ch)) return;
            dialog->btnFitClick();
            dialog->btnApplyClick();
        };
        QTimer::singleShot(std::max(0, delay - 1500), &window, [load] { (*load)(); });
    }
    if (parser.isSet(bandOption) && parser.isSet(pageOption)) {
        // Once the unit has been read (its refresh releases every band), shortly before the
        // picture is taken.
        const int page = parser.value(pageOption).toInt();
        const int band = parser.value(bandOption).toInt() - 1;
        const int delay = parser.value(screenshotDelayOption).toInt();
        QTimer::singleShot(std::max(0, delay - 400), &window, [&window, page, band] {
            if (auto* channel = window.pageAs<merida::ChannelPage>(window.model().PageHead(page)))
                channel->eq().SelectBand(band, false);
        });
    }
    links.SetNetworkStatusHandler([&window](const QString& text) { window.dialogs().Of<merida::ConnectDialog>(DialogId::Network).SetScanStatus(QString(), text); });
    links.SetUnplugHandler([&window] {
        if (window.session() != nullptr) window.session()->UsbUnplugged();
    });
    links.SetReadErrorHandler([&window](const QString& message) {
        if (window.session() != nullptr) window.session()->UsbReadFailed(message.toStdString());
    });
    links.ClaimUsb();

    std::optional<FirstPaintReporter> reporter;
    if (measuring) {
        reporter.emplace(fromMain);
        app.installEventFilter(&*reporter);
    }
    window.show();
    if (splash) splash->finish(&window);
    if (parser.isSet(memoryOption)) ReportMemory(window, parser.value(memoryOption).toInt());
    if (parser.isSet(connectReportOption)) ReportConnect(window, fromMain);
    std::optional<ScreenshotTaker> taker;
    if (screenshot) {
        taker.emplace(window, parser.value(screenshotOption), parser.value(screenshotOfOption),
                      parser.value(screenshotDelayOption).toInt());
    }

    try {
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
