// A plain-text edit whose whole text must stay valid for a regular
// expression: an edit that makes the text invalid is taken back at once.
// A text set with setPlainText, which empties the undo history, stays even
// when it is invalid.
#pragma once

#include <designer/export.h>

#include <QPlainTextEdit>
#include <QRegExpValidator>
#include <QString>

class VZM_DESIGNER_EXPORT QPlainTextEditEx : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QString RegExpValidator READ getRegExpValidator WRITE setRegExpValidator NOTIFY
                   regExpValidatorChanged)

public:
    explicit QPlainTextEditEx(QWidget* parent = nullptr);
    ~QPlainTextEditEx() override;

signals:
    void regExpValidatorChanged();

public slots:
    QString getRegExpValidator();
    // Case-sensitive, in QRegExp's default syntax. Signals on every call; the
    // text already in the edit is not checked again.
    void setRegExpValidator(const QString& value);
    void OnTextChanged();

private:
    QRegExpValidator m_validator;
    bool m_validating;
};
