#include "MprisNames.h"

#include <QRegularExpression>

namespace MprisNames {

QString busNameSuffix(const QString& busName)
{
    static const QRegularExpression instanceSuffix(QStringLiteral("\\.instance[0-9]+$"));
    QString name = busName.startsWith(busNamePrefix) ? busName.mid(busNamePrefix.size()) : busName;
    name.remove(instanceSuffix);
    return name;
}

}  // namespace MprisNames
