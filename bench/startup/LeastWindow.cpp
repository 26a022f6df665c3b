// The least Qt Widgets program the editor's start-up is compared with: a 1125 x 727 main
// window holding one label, painted once; then it prints the time since the process
// started, as `merida-editor --startup-report` does, and quits.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

double MillisSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t at = text.rfind(')');
    if (at == std::string::npos) return -1;
    for (int field = 3; field <= 22 && at != std::string::npos; ++field) at = text.find(' ', at + 1);
    if (at == std::string::npos) return -1;
    const double ticks = std::stod(text.substr(at + 1));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 -
           ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            done_ = true;
            QTimer::singleShot(0, this, [] {
                std::printf("startup_ms=%.1f\n", MillisSinceProcessStart());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstPaint reporter;
    app.installEventFilter(&reporter);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("MERIDA"), &window));
    window.resize(1125, 727);
    window.show();
    return app.exec();
}
