#pragma once
// The code table viewer of the Help menu, in English (object name CodeTableDialogEnglish) or
// Chinese (CodeTableDialog): a long scrollable document of the unit's serial control codes. The
// content stays centred as the window widens; Page Up/Down scroll by the window height,
// the arrow keys and the mouse wheel by 30 pixels. Closing it restores its 755 x 666 size.

#include "ui/CodeTable.h"
#include "ui/dialogs/EditorDialog.h"

class QLabel;
class QScrollArea;

namespace merida {

class CodeTableDialog : public EditorDialog {
    Q_OBJECT
public:
    CodeTableDialog(const Texts& texts, DocLanguage language, QWidget* parent);

    // Left edge of the text and the pictures for a window width.
    static int ContentLeft(int windowWidth);
    QScrollArea& Scroller() { return *scroll_; }
    // The document as shown (empty until the viewer was first shown).
    QString DocumentText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceContent();
    void ScrollBy(int dx, int dy);

    QScrollArea* scroll_;
    QWidget* page_;
    QLabel* rtfLabel_;
    QLabel* picture_;
    DocLanguage language_;
};

}  // namespace merida
