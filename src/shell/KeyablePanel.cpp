#include "KeyablePanel.h"

#include "Painting.h"
#include "X11PanelWindow.h"

#include <QCloseEvent>
#include <QRegion>
#include <QVBoxLayout>
#include <QWindow>

KeyablePanel::KeyablePanel(QWidget* content, qreal cornerRadius)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_cornerRadius(cornerRadius)
{
    setWindowTitle(QStringLiteral("Vellum"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setFixedSize(content->sizeHint());
}

void KeyablePanel::present()
{
    if (isVisible())
        return;
    if (!windowHandle()) {
        winId();  // the native window, so it can be prepared before it is first mapped
        if (QWindow* window = windowHandle())
            X11PanelWindow::setDropdownType(*window);
    }
    if (QWindow* window = windowHandle()) {
        X11PanelWindow::prepareToShow(*window);
        if (X11PanelWindow::hasCompositor(*window))
            clearMask();
        else
            applyOutlineMask();
    }
    show();
    raise();
}

void KeyablePanel::presentAt(const QPoint& origin)
{
    move(origin);
    present();
}

void KeyablePanel::closeEvent(QCloseEvent* event)
{
    // The application quitting closes every window, and a refusal would cancel the quit.
    if (!event->spontaneous()) {
        QWidget::closeEvent(event);
        return;
    }
    // The window manager's close: hiding is the delegate's work (it also ends the
    // outside-click watch).
    event->ignore();
    emit closeRequested();
}

void KeyablePanel::applyOutlineMask()
{
    const QPainterPath outline = Painting::continuousRoundedRect(QRectF(rect()), m_cornerRadius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}
