#pragma once
// The EQ and crossover editing of one channel page: the response chart with its handles,
// the band editor, the band buttons and the parameter panel (ways to edit a band that stay
// in step because each writes the model and every view is then written from the model:
// EditBand), the high-pass and low-pass controls, show-all, EQ bypass, PEQ reset, the
// magnitude/phase view and the overlays of the other channels' totals.
//
// Every edit goes to the model, which writes the channel's link group and sends one
// command for this channel; the other channels of the group are then told to rebuild
// their pages from the model (once per pass of the event loop, so a drag does not rebuild
// them on every mouse move). Curve work after an edit is deferred to one-shot timers, so a
// burst of slider or mouse events costs one redraw.

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <vector>

#include "model/UnitImage.h"
#include "ui/pages/EqParts.h"

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QWidget;

namespace merida {

class EditorContext;
class EqBandPanel;
class EqChartGestures;
class EqCrossovers;
class ResponsePlot;
class BandEditor;
struct FormGeometry;

namespace curves {
class Plot;
}

class EqEditor final : public QObject {
    Q_OBJECT
public:
    // The controls go into the page's panels; `owner` (the page) owns the editor, which
    // goes before the panels' widgets so that none of them reaches it on the way out. The
    // editor owns its surfaces: the band panel, the crossovers and the chart's gestures.
    EqEditor(EditorContext& context, int ch, QWidget* upper, QFrame* chartArea, QWidget* lower, QObject* owner);
    ~EqEditor() override;

    int channel() const { return ch_; }
    int bandCount() const { return bandCount_; }
    ResponsePlot* chart() const { return chart_; }
    BandEditor* bands() const { return bands_; }
    EqBandPanel& panel() const { return *panel_; }
    QPushButton* bandButton(int band) const;
    QSlider* freqSlider() const;
    QSlider* qSlider() const;
    QSlider* gainSlider() const;
    QLineEdit* freqText() const;
    QLabel* keyHelp() const;
    int selectedHandle() const;
    curves::Plot& plot() const;

    // Writes every control from the model and rebuilds the curves; the caller holds a
    // SuppressSending guard. `deselect`: release the selected band first (a full refresh).
    void Refresh(bool deselect);
    void Retranslate();
    // The overlay toggles' hints and accessible names carry the channels' names.
    void ShowNames();
    void Layout(const FormGeometry& g);
    // The page came to the front: bring the other channels' curves up to date.
    void Shown();

    // The one route of a band edit: applies the Q rule, writes the band through the model
    // (which sends it and writes the link group) and then every view of the band from the
    // model, now or on the next pass of the event loop (a drag's burst of moves).
    enum class Redraw { Now, Later };
    void EditBand(int b, PeqBand value, bool bypassed, Redraw redraw);
    void SelectBand(int band, bool focusPanel);
    void DeselectAllBands();
    // The band whose button is down, or -1.
    int SelectedBand() const;
    // The current band loses its marking (buttons up, panel empty) but stays current in the
    // band editor: while a crossover is dragged.
    void UnmarkBand();
    void ResetPeq();
    void RefreshOverlays();
    // The other channels of the link group rebuild from the model.
    void NotifyGroup();

private:
    struct Overlay {
        int other = 0;
        QPushButton* toggle = nullptr;
    };

    void BuildChart(QWidget* upper, QFrame* chartArea);
    void BuildBandEditor(QWidget* lower);
    void BuildButtons(QWidget* lower);

    void ShowBand(int b);
    void ShowBandRow(int b);
    void ShowSelectedParameters();
    void BandEditorChanged();
    void EqBypassClicked();
    void ResetClicked();
    void ShowView(bool phase);
    void OverlayClicked(const Overlay& o);

    EditorContext& context_;
    int ch_;
    int bandCount_;
    QString suffix_;

    ResponsePlot* chart_ = nullptr;
    QRadioButton* showGain_ = nullptr;
    QRadioButton* showPhase_ = nullptr;
    QButtonGroup* viewGroup_ = nullptr;
    std::vector<Overlay> overlays_;
    BandEditor* bands_ = nullptr;
    std::array<QLabel*, 6> columnTitles_{};
    QPushButton* showAll_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* bypass_ = nullptr;
    EqBandPanel* panel_ = nullptr;          // children of this editor
    EqCrossovers* crossovers_ = nullptr;
    EqChartGestures* gestures_ = nullptr;

    // What guards the single route: views are written with their signals blocked, so no
    // flag keeps an edit from its own echo; while the model suppresses sending (a refresh
    // from the model, an undo) the surfaces write nothing back. The one state kept between
    // events is the band whose views the redraw timer writes after a drag's burst.
    int pendingBand_ = -1;
    QTimer bandRedraw_;
    QTimer rebuild_;  // the model changed under this page (a linked channel's edit)
};

}  // namespace merida
