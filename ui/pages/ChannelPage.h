#pragma once
// The page of one channel (InA-InD, Out1-Out8): its response chart above, its parameters
// below. Built twelve times; a linked channel's page button shows its group head's page
// under the linked channel's own heading.

#include <memory>

#include "ui/pages/Page.h"

class QFrame;
class QLabel;

namespace merida {

class EqEditor;
class LevelStrip;
class MeasurementView;

class ChannelPage final : public Page {
    Q_OBJECT
public:
    ChannelPage(EditorContext& context, int channel, QWidget* area);
    ~ChannelPage() override;

    int channel() const { return number(); }
    QFrame* chartArea() const { return chartArea_; }
    LevelStrip& strip() const { return *strip_; }
    EqEditor& eq() const { return *eq_; }
    MeasurementView& measurement() const { return *measurement_; }

    void Refresh() override;
    void ShowMeters(const MeterFrame& meters) override;
    void Retranslate() override;
    void Layout(const FormGeometry& g) override;
    void Shown(int p, int channel) override;
    void ShowNames() override;

private:
    int shownAs_ = -1;   // the page number it was last shown for (a linked channel's)
    QLabel* title_;      // lbFftChannel<ch>
    QFrame* chartArea_;  // pnChart<ch>
    QLabel* name_;       // lbGainName<ch>
    std::unique_ptr<LevelStrip> strip_;
    EqEditor* eq_;  // a child of this page
    MeasurementView* measurement_;  // a child of this page
};

}  // namespace merida
