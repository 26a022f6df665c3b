#pragma once
// A main window with a dialog runner that never blocks and an observer of every command.

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "protocol/Command.h"
#include "ui/DialogRunner.h"
#include "ui/Theme.h"
#include "ui/EditorDialogs.h"
#include "ui/window/SessionPresenter.h"
#include "ui/window/MainWindow.h"
#include "ui/pages/DynamicsPage.h"
#include "ui/pages/MatrixPage.h"

namespace merida::test {

struct Sent {
    Command cmd;
    bool keep;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { Make(MainWindow::Options{}); }

    void Make(MainWindow::Options options) {
        window.reset();
        window = std::make_unique<MainWindow>(runner, options);
        window->SetCommandObserver([this](const Command& cmd, bool keep) { sent.push_back({cmd, keep}); });
    }

    QString Text(const QString& name) const {
        if (auto* label = window->Control<QLabel>(name)) return label->text();
        if (auto* button = window->Control<QAbstractButton>(name)) return button->text();
        return QStringLiteral("<missing %1>").arg(name);
    }
    MatrixPage& Matrix() const { return *window->pageAs<MatrixPage>(page::kMatrix); }
    int DynamicsChannel(int p) const { return window->pageAs<DynamicsPage>(p)->channel(); }
    QAbstractButton* Button(const QString& name) const { return window->Control<QAbstractButton>(name); }
    // The user has read the message on screen and closes it; the next one waiting shows.
    void CloseMessage() const { window->dialogs().Close(DialogId::Information); }
    // With MERIDA_SHOTS set to a folder: the window with `over` on it, as docs/ shows the
    // states a whole scenario against the unit leads to (docs/screenshots.sh). Else nothing.
    void Shot(const char* name, QWidget* over) const {
        const QString folder = qEnvironmentVariable("MERIDA_SHOTS");
        if (folder.isEmpty()) return;
        QPixmap picture = window->grab();
        if (over != nullptr) {
            over->adjustSize();
            const QPixmap dialog = over->grab();
            QPainter painter(&picture);
            const QPoint at((picture.width() - dialog.width()) / 2, (picture.height() - dialog.height()) / 3);
            painter.fillRect(QRect(at, dialog.size()).adjusted(-3, -3, 3, 3), theme::kBlockBorder);
            painter.drawPixmap(at, dialog);
        }
        picture.save(QDir(folder).filePath(QLatin1String(name)));
    }
    int SentCount(std::uint8_t code) const {
        int n = 0;
        for (const Sent& s : sent) n += s.cmd.code == code ? 1 : 0;
        return n;
    }

    ScriptedDialogRunner runner;
    std::unique_ptr<MainWindow> window;
    std::vector<Sent> sent;
};

}  // namespace merida::test
