#include "StatusNotifierItemAdaptor.h"

#include "VellumIdentity.h"

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(QObject* exported, const QString& menuPath, Handlers handlers)
    : QDBusAbstractAdaptor(exported)
    , m_handlers(std::move(handlers))
    , m_menuPath(menuPath)
    , m_toolTip{{}, {}, VellumIdentity::applicationName, {}}
{
}

void StatusNotifierItemAdaptor::setIcon(const QString& name, const StatusIconPixmaps& pixmaps,
    const QString& accessibleDescription)
{
    if (name == m_iconName && pixmaps == m_iconPixmaps && accessibleDescription == m_iconAccessibleDescription)
        return;
    m_iconName = name;
    m_iconPixmaps = pixmaps;
    m_iconAccessibleDescription = accessibleDescription;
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
    if (m_toolTipOffered)
        emit NewToolTip();
}

void StatusNotifierItemAdaptor::setToolTipOffered(bool offered)
{
    if (offered == m_toolTipOffered)
        return;
    m_toolTipOffered = offered;
    emit NewToolTip();
}

void StatusNotifierItemAdaptor::setIconNameOffered(bool offered)
{
    if (offered == m_iconNameOffered)
        return;
    m_iconNameOffered = offered;
    emit NewIcon();
}

void StatusNotifierItemAdaptor::Activate(int x, int y)
{
    if (m_handlers.activate)
        m_handlers.activate(QPoint(x, y));
}

void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y)
{
    if (m_handlers.secondaryActivate)
        m_handlers.secondaryActivate(QPoint(x, y));
}

void StatusNotifierItemAdaptor::XAyatanaSecondaryActivate(uint)
{
    SecondaryActivate(0, 0);
}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y)
{
    if (m_handlers.contextMenu)
        m_handlers.contextMenu(QPoint(x, y));
}

void StatusNotifierItemAdaptor::Scroll(int delta, const QString& orientation)
{
    // Hosts write the orientation in either case.
    if (m_handlers.verticalScroll && orientation.compare(QLatin1String("vertical"), Qt::CaseInsensitive) == 0)
        m_handlers.verticalScroll(delta);
}
