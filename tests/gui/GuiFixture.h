#pragma once
// A main window with a dialog runner that never blocks and an observer of every command.

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "protocol/Command.h"
#include "ui/DialogRunner.h"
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
