// The application's UTF-16 texts as Qt strings and back, and the texts of
// the editors, for the files of the window.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>
#include <string>
#include <string_view>

namespace zfet::window {

inline QString to_q(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

inline std::u16string from_q(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          std::size_t(text.size()));
}

// The editors show plain line feeds.
inline QString editor_lines(std::u16string_view text) {
    QString s = to_q(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// A text of several lines on one, as a list's cell shows it: the line
// breaks of a tuple's rows (a break and a space) become one space.
inline QString one_line(std::u16string_view text) {
    QString s = editor_lines(text);
    s.replace(QStringLiteral("\n "), QStringLiteral(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// The text of an editor as typed: blocks joined by line feeds, every other
// character (a no-break space included) as it is.
inline QString plain_text(const QPlainTextEdit* edit) {
    QString s = edit->document()->toRawText();
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return s;
}

} // namespace zfet::window
