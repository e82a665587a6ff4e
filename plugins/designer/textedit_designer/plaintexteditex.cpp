/*
 * Checks the whole text after every change and either undoes the change or makes it final by
 * dropping the undo history. The history thus holds no more than the edit being checked.
 */
#include "plaintexteditex.h"

#include <QRegExp>

QPlainTextEditEx::QPlainTextEditEx(QWidget* parent)
    : QPlainTextEdit(parent), m_validator(nullptr), m_validating(false)
{
    connect(this, &QPlainTextEdit::textChanged, this, &QPlainTextEditEx::OnTextChanged);
}

QString QPlainTextEditEx::getRegExpValidator()
{
    return m_validator.regExp().pattern();
}

void QPlainTextEditEx::setRegExpValidator(const QString& value)
{
    m_validator.setRegExp(QRegExp(value, Qt::CaseSensitive, QRegExp::RegExp));
    emit regExpValidatorChanged();
}

void QPlainTextEditEx::OnTextChanged()
{
    // The undo below changes the text again.
    if (m_validating)
        return;
    const bool previous = m_validating;
    m_validating = true;
    // Clears the flag on both ways out, also after the undo.
    struct Restore
    {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_validating, previous};

    QString text = toPlainText();
    int position = 0;
    // Intermediate text passes, or "ab" could never grow into a match of [a-z]{3}.
    if (m_validator.validate(text, position) == QValidator::Invalid) {
        undo();
        return;
    }
    // The accepted text becomes what the next undo returns to.
    setUndoRedoEnabled(false);
    setUndoRedoEnabled(true);
}

QPlainTextEditEx::~QPlainTextEditEx() = default;
