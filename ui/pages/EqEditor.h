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
#include <QPoint>
#include <QString>
#include <QTimer>
#include <array>
#include <optional>
#include <vector>

#include "chart/ChartMaths.h"
#include "model/UnitImage.h"

class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QWidget;

namespace merida {

class EditorContext;
class LMyFFTDrawHpLp6dB;
class TMyPEQType8;
struct FormGeometry;

namespace curves {
class Plot;
}

namespace eq {

// Peak, Allpass1 and Allpass2 keep any Q; the other types (shelves, low- and high-pass)
// are limited to Q 3.0 and start at Q 0.71 when chosen.
inline constexpr int kShelfMaxQIndex = 35;   // Q 3.0
inline constexpr int kShelfStartQIndex = 10; // Q 0.71
bool IsPeakLike(int type);
// The Q index a band keeps after an edit in the band editor: `type` and `qIndex` as the
// editor now holds them, `storedType` and `storedQIndex` as the model holds the band.
int QIndexAfterEdit(int type, int qIndex, int storedType, int storedQIndex);

// The keys of the panel's frequency box: arrows left/right step the frequency, plus and
// minus (keypad, or the keys carrying = + and - _) the Q, arrows up/down the gain.
enum class PanelSlider { Frequency, Q, Gain };
struct PanelKey {
    PanelSlider slider;
    int step;
};
std::optional<PanelKey> PanelKeyStep(int key);

// The gain a band drag sets, in tenths of a dB, for a pointer at plot-page row py when the
// band was grabbed at row grabPy with gain grabTenths: the grabbed gain plus the vertical
// movement since the grab, to 0.1 dB, limited to -12 ... +12 dB. Without vertical movement
// the gain stays what it was, whatever point of the handle was caught.
int DragGainTenths(double py, double grabPy, int grabTenths, double height, chart::Range y);

}  // namespace eq

class EqEditor final : public QObject {
    Q_OBJECT
public:
    // The controls go into the page's panels; `owner` (the page) owns the editor, which
    // goes before the panels' widgets so that none of them reaches it on the way out.
    EqEditor(EditorContext& context, int ch, QWidget* upper, QFrame* chartArea, QWidget* lower, QObject* owner);
    ~EqEditor() override;

    int channel() const { return ch_; }
    int bandCount() const { return bandCount_; }
    LMyFFTDrawHpLp6dB* chart() const { return chart_; }
    TMyPEQType8* bands() const { return bands_; }
    QPushButton* bandButton(int band) const;
    QSlider* freqSlider() const { return eqFreq_; }
    QSlider* qSlider() const { return eqBw_; }
    QSlider* gainSlider() const { return eqGain_; }
    QLineEdit* freqText() const { return eqFreqText_; }
    QLabel* keyHelp() const { return keyHelp_; }
    int selectedHandle() const { return selectedHandle_; }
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

    // Part of the window's operations, public for the window and tests.
    void SelectBand(int band, bool focusPanel);
    void DeselectAllBands();
    void ResetPeq();
    void RefreshOverlays();

private:
    struct Crossover {
        bool highPass = true;
        QLabel* caption = nullptr;
        QSlider* slider = nullptr;
        QLineEdit* text = nullptr;
        QLabel* slopeCaption = nullptr;
        QComboBox* slope = nullptr;
        QPushButton* bypass = nullptr;
    };
    struct Overlay {
        int other = 0;
        QPushButton* toggle = nullptr;
    };

    void BuildChart(QWidget* upper, QFrame* chartArea);
    void BuildBandEditor(QWidget* lower);
    void BuildPanel(QWidget* lower);
    void BuildCrossover(Crossover& x, QWidget* lower, int top);
    void BuildButtons(QWidget* lower);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The one route of a band edit, and the views written from the model.
    enum class Redraw { Now, Later };
    void EditBand(int b, PeqBand value, bool bypassed, Redraw redraw);
    void BandRedrawTimer();
    void ShowBand(int b);
    void ShowBandRow(int b);
    void ShowBandPanel(int b);
    // The band whose button is down, or -1.
    int SelectedBand() const;
    // Band editor and panel.
    void BandEditorChanged();
    void PanelChanged(eq::PanelSlider which, int position);
    void PanelEditTimer();
    void PressBandButton(int band);
    void ReleaseBandButtons();
    void ShowSelectedParameters();
    // Chart mouse.
    std::array<chart::HandleTarget, chart::kFirstPressTested + 1> HandleTargets() const;
    QPoint ToPlot(int x, int y) const;
    void ChartPressed(Qt::MouseButton button, int x, int y);
    void ChartMoved(int x, int y);
    void ChartReleased();
    void ChartDoubleClicked(Qt::MouseButton button, int x, int y);
    void ChartWheel(int delta, int x, int y);
    void ShowHover(int px, int py);
    void DragBand(int band, int px, int py);
    void DragCrossover(bool highPass, int px);
    // Crossovers.
    Crossover& CrossoverOf(bool highPass) { return highPass ? highPass_ : lowPass_; }
    int SlopeOf(const Crossover& x) const;
    void CrossoverFrequencyChanged(Crossover& x, int position);
    void CrossoverSlopeChanged(Crossover& x);
    void CrossoverTyped(Crossover& x);
    void SendCrossover(const Crossover& x, int position, int slope);
    void HpLpCurveTimer();
    void SetCrossoverTextColour(const Crossover& x, bool dragged);
    // Bypass, views, overlays.
    void EqBypassClicked();
    void ResetClicked();
    void ShowView(bool phase);
    void OverlayClicked(const Overlay& o);
    // The other channels of the link group rebuild from the model.
    void NotifyGroup();

    EditorContext& context_;
    int ch_;
    int bandCount_;
    QString suffix_;

    LMyFFTDrawHpLp6dB* chart_ = nullptr;
    QRadioButton* showGain_ = nullptr;
    QRadioButton* showPhase_ = nullptr;
    QButtonGroup* viewGroup_ = nullptr;
    std::vector<Overlay> overlays_;

    TMyPEQType8* bands_ = nullptr;
    std::array<QLabel*, 6> columnTitles_{};
    std::vector<QPushButton*> bandButtons_;
    QLabel* panelTitle_ = nullptr;
    QLabel* eqFreqCaption_ = nullptr;
    QLabel* eqBwCaption_ = nullptr;
    QLabel* eqGainCaption_ = nullptr;
    QSlider* eqFreq_ = nullptr;
    QSlider* eqBw_ = nullptr;
    QSlider* eqGain_ = nullptr;
    QLineEdit* eqFreqText_ = nullptr;
    QLineEdit* eqBwText_ = nullptr;
    QLineEdit* eqGainText_ = nullptr;
    QLabel* keyHelp_ = nullptr;
    Crossover highPass_;
    Crossover lowPass_;
    QPushButton* showAll_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* bypass_ = nullptr;

    // Window state of this channel's editing. Views are written with their signals blocked,
    // so no flag guards an edit against its own echo.
    int selectedHandle_ = -1;
    QPoint lastMove_{-1, -1};
    int grabPy_ = 0;       // where the dragged band was caught, and its gain then (tenths)
    int grabTenths_ = 0;
    int pendingBand_ = -1;  // the band whose views the redraw timer writes
    bool pendingHighPass_ = true;
    std::optional<PeqBand> pendingPanel_;  // the panel's edit, applied once per burst
    int pendingPanelBand_ = -1;
    QTimer tmPanelEdit_;
    QTimer tmBandRedraw_;
    QTimer tmHpLpCurve_;
    QTimer rebuild_;  // the model changed under this page (a linked channel's edit)
};

}  // namespace merida
