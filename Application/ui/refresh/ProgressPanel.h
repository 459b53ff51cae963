#pragma once

#include "store/DisplayMetrics.h"
#include "ui/common/ArtworkStrip.h"

#include <QBasicTimer>
#include <QFrame>
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>

class QAbstractButton;

namespace fv::ui {

class ProgressWindow;

// The progress window itself: "Download channels...", the channel being fetched with its icon, the size
// received, the spinner, the bar of 26 cells with its marching dots, the stop button and the "Hide" link.
// It is drawn in the 96-dpi units of its 224 x 118 design, scaled with the screen.
class ProgressPanel : public QFrame {
    Q_OBJECT
  public:
    ProgressPanel(ProgressWindow& source, const DisplayMetrics& metrics, QWidget& owner);
    ~ProgressPanel() override;

    // Centred on the owner, above the panes.
    void showCentred();
    // The channel or the counts changed. Screen readers find them in the window's description.
    void statusChanged();

    QAbstractButton* stopButton() const { return stopButton_; }
    QAbstractButton* hideButton() const { return hideButton_; }
    // The texts and the cells as drawn last.
    QString sizeText() const;
    int filledCells() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    void stop();
    void describeStatus();
    void paintBar(QPainter& painter, int cells);
    QRect unitsToPixels(const QRect& units) const;

    ProgressWindow& source_;
    DisplayMetrics metrics_;
    int unit_; // device pixels per design unit
    QAbstractButton* stopButton_;
    QAbstractButton* hideButton_;
    ArtworkStrip background_;
    ArtworkStrip ornament_;
    ArtworkStrip spinner_;
    ArtworkStrip dots_;
    ArtworkStrip bits_;
    ArtworkStrip cell_;
    ArtworkStrip defaultIcon_;
    std::filesystem::path iconPath_; // of the icon shown
    QImage icon_;
    QBasicTimer spinnerTimer_;    // 101
    QBasicTimer barTimer_;        // 102
    QBasicTimer handlesTimer_;    // 103, once, after a stop
    QBasicTimer connectionTimer_; // 104
    QBasicTimer sizeTimer_;       // 105
    int spinnerFrame_ = 0;
    int barFrame_ = 0;
    std::uint32_t randomBits_ = 0;
    std::minstd_rand random_;
    std::int64_t shownBytes_ = 0;
};

} // namespace fv::ui
