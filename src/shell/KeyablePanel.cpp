#include "KeyablePanel.h"

#include "Painting.h"
#include "VellumIdentity.h"
#include "WaylandDesktop.h"
#include "X11ActiveWindowWatch.h"
#include "X11PanelWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegion>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

Qt::WindowFlags panelWindowFlags(KeyablePanel::Focus focus)
{
    // A plain window, not Qt::Tool, so that Qt names no transient parent for it; its X11
    // type says what kind of window it is.
    const Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    return focus == KeyablePanel::Focus::never ? flags | Qt::WindowDoesNotAcceptFocus : flags;
}

}  // namespace

KeyablePanel::KeyablePanel(QWidget* content, qreal cornerRadius, Focus focus)
    : QWidget(nullptr, panelWindowFlags(focus))
    , m_cornerRadius(cornerRadius)
    , m_focus(focus)
{
    setWindowTitle(VellumIdentity::applicationName);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, focus == Focus::never);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setFixedSize(content->sizeHint());

    if (focus == Focus::whileOpen) {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &KeyablePanel::followFocus);
        auto* activeWindow = new X11ActiveWindowWatch(this);
        connect(activeWindow, &X11ActiveWindowWatch::activeWindowChanged, this, &KeyablePanel::followActiveWindow);
    }
}

void KeyablePanel::present()
{
    if (isVisible())
        return;
    if (!windowHandle()) {
        winId();  // the native window, so it can be prepared before it is first mapped
        if (QWindow* window = windowHandle()) {
            X11PanelWindow::setType(*window,
                m_focus == Focus::never ? X11PanelWindow::WindowType::dropdownMenu
                                        : X11PanelWindow::WindowType::utility);
        }
    }
    if (QWindow* window = windowHandle()) {
        X11PanelWindow::prepareToShow(*window);
        if (X11PanelWindow::hasCompositor(*window))
            clearMask();
        else
            applyOutlineMask();
    }
    m_hasHadFocus = false;
    m_wasActive = false;
    show();
    raise();
    if (m_focus == Focus::whileOpen) {
        activateWindow();
        if (QWindow* window = windowHandle())
            WaylandDesktop::placeWindow(*window, pos());
    }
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

void KeyablePanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KeyablePanel::followFocus(QWindow* focusWindow)
{
    if (!isVisible())
        return;
    if (focusWindow == windowHandle()) {
        m_hasHadFocus = true;
        return;
    }
    // The keyboard left Vellum (its own menu or dialog keeps the panel open). Until the
    // compositor first gives the panel the keyboard, a change elsewhere says nothing.
    if (focusWindow == nullptr && m_hasHadFocus)
        emit closeRequested();
}

void KeyablePanel::followActiveWindow(std::uint32_t window)
{
    if (!isVisible())
        return;
    if (isOwnWindow(window)) {
        m_wasActive = m_wasActive || window == winId();
        return;
    }
    // Another window (or none) became the active one after the panel was, and had the
    // keyboard. The window manager names the panel active before the keyboard reaches it,
    // so being named alone says nothing of the keyboard.
    if (m_wasActive && m_hasHadFocus)
        emit closeRequested();
}

bool KeyablePanel::isOwnWindow(std::uint32_t window) const
{
    const QWindowList windows = QGuiApplication::allWindows();
    return window != 0 && std::any_of(windows.cbegin(), windows.cend(), [&](const QWindow* own) {
        return own->handle() != nullptr && own->winId() == window;
    });
}

void KeyablePanel::applyOutlineMask()
{
    const QPainterPath outline = Painting::continuousRoundedRect(QRectF(rect()), m_cornerRadius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}
