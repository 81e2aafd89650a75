#include "StatusNotifierItemAdaptor.h"

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(QObject* exported, Handlers handlers)
    : QDBusAbstractAdaptor(exported)
    , m_handlers(std::move(handlers))
    , m_toolTip{{}, {}, QStringLiteral("Vellum"), {}}
{
}

void StatusNotifierItemAdaptor::setIcon(const QString& name, const StatusIconPixmaps& pixmaps)
{
    if (name == m_iconName && pixmaps == m_iconPixmaps)
        return;
    m_iconName = name;
    m_iconPixmaps = pixmaps;
    emit NewIcon();
}

void StatusNotifierItemAdaptor::setIconThemePath(const QString& path)
{
    if (path == m_iconThemePath)
        return;
    m_iconThemePath = path;
    emit NewIcon();  // hosts look the icon name up again
}

void StatusNotifierItemAdaptor::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    emit XAyatanaNewLabel(m_label, labelGuide());
}

void StatusNotifierItemAdaptor::setToolTipDescription(const QString& description)
{
    if (description == m_toolTip.description)
        return;
    m_toolTip.description = description;
    emit NewToolTip();
}

void StatusNotifierItemAdaptor::Activate(int x, int y)
{
    if (m_handlers.activate)
        m_handlers.activate(QPoint(x, y));
}

void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y)
{
    // A middle click: the item has one action, so it does the same.
    Activate(x, y);
}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y)
{
    if (m_handlers.contextMenu)
        m_handlers.contextMenu(QPoint(x, y));
}

void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}
