#pragma once

#include "PlayerView.h"

#include <QPoint>
#include <QSize>

#include <functional>

class QWidget;

// Where things are in vellum's panel, in the panel's coordinates, as the same view lays
// them out in the test's own process (on Qt's offscreen platform).
namespace PanelPoints {

inline constexpr QSize panelSize(PlayerView::side, PlayerView::side);

// A point of the panel with a track shown (seekable, 200 s long) or idle.
QPoint panelPoint(bool showsTrack, const std::function<QPoint(const PlayerView&)>& where);
QPoint centreOf(const PlayerView& view, const QWidget* widget);
// The centre of the control row's button number `index` (0 shuffle … 4 repeat).
QPoint controlCentre(bool showsTrack, int index);
QPoint nextButtonCentre(bool showsTrack);

}  // namespace PanelPoints
