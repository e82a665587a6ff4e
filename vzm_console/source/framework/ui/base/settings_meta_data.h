// The script object "global.Meta": whether a settings path is read-only and
// whether the whole settings object is read-only for the user, as the
// current settings metadata service answers (false when there is none).
// The service is looked up at every call, so scripts follow the
// configurator whose page is selected. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

namespace ui {

class SettingsMetaData : public QObject
{
    Q_OBJECT

public:
    explicit SettingsMetaData(QObject* parent = nullptr);

public slots:
    bool IsReadOnly(const QString& path);
    bool GetIsRbackReadonly();
};

} // namespace ui
