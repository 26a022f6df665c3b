#pragma once
// A page of the main window: its upper panel (charts) and its lower panel (parameters),
// shown together by the page bar. Each kind of page is a class built from the editor
// context and the main area it lives in; it holds typed pointers to its own widgets
// (objectName and Tag set as the unit's editor names them) and knows how to
//  - Refresh: write its controls from the model (the caller holds a SuppressSending guard),
//  - Retranslate: set its captions and accessible names in the current language,
//  - Layout: place its widgets for the window's outer size,
//  - Shown: react to being shown for page number p (a linked channel's page shows its
//    group head's panels under its own heading).

#include <QObject>
#include <QString>

#include "ui/Channels.h"

class QFont;
class QFrame;
class QLabel;
class QRect;
class QWidget;

namespace merida {

class EditorContext;
class ResponsePlot;
struct MeterFrame;

// Top of a page's chart area in its upper panel, below the heading row.
inline constexpr int kChartTop = 26;

// Design size of the window (outer size); the layout stretches beyond it and scrolls below.
inline constexpr int kDesignWidth = 1125;
inline constexpr int kDesignHeight = 727;

// A response chart's "BYPASS" overlay (EQ or GEQ bypass): on, or an empty text when off.
void ShowBypassOverlay(ResponsePlot& chart, bool bypassed);

// The window's size as the layout rules use it: the outer size, at least the design size,
// and how much it exceeds the design size.
struct FormGeometry {
    int W = 0;
    int H = 0;
    int dw = 0;
    int dh = 0;
    int chartHeight = 0;  // height of the channel and GEQ charts
};

class Page : public QObject {
    Q_OBJECT
public:
    Page(EditorContext& context, int number, QWidget* area);
    ~Page() override;

    int number() const { return number_; }
    QFrame* upper() const { return upper_; }
    QFrame* lower() const { return lower_; }

    virtual void Refresh() {}
    virtual void Retranslate() {}
    // Places the panels; pages with content of their own place it after calling this.
    virtual void Layout(const FormGeometry& g);
    // `channel` is the channel the user came for (the block diagram's GEQ block), or -1.
    virtual void Shown(int /*p*/, int /*channel*/) {}
    virtual void ShowMeters(const MeterFrame& /*meters*/) {}
    // Writes the channel names (headings, strips, buttons, hints, accessible names) from
    // the model: after a load and after a rename.
    virtual void ShowNames() {}

    // `text` in a label or button too narrow for it: shortened with "…"; the hint says
    // `hint` (the whole name) either way.
    static void SetFittedText(QWidget* widget, const QString& text, const QString& hint);

protected:
    QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent) const;
    // The black box a response chart or transfer plot fills.
    QFrame* MakeChartArea(const QString& name, QWidget* parent) const;
    // The window's font, bold, `delta` points larger.
    QFont HeadingFont(int delta) const;
    // A heading label in HeadingFont(1) at `at`.
    QLabel* MakeHeading(const char* name, QWidget* parent, const QRect& at) const;

    EditorContext& context_;

private:
    int number_;
    QFrame* upper_;
    QFrame* lower_;
};

}  // namespace merida
