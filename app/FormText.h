// The window's text conversions: form text (UTF-16) to the engine's code page 932 and back, and
// file names to the file system's bytes.
#pragma once

#include <string>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include "web/Text.h"

inline QString FromCp932(const std::string& text)
{
    return QString::fromStdString(web::Cp932ToUtf8(text));
}

inline std::string ToCp932(const QString& text)
{
    return web::Utf8ToCp932(text.toStdString());
}

// The text without blanks and control characters (code 32 or less) at both ends.
inline QString Trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

inline std::string FileSystemPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// ".csv" compared with ASCII letters folded only; no extension counts as a different one.
inline bool HasCsvExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString suffix = name.mid(dot);
    if (suffix.size() != 4)
        return false;
    const char16_t expected[] = u".csv";
    for (int i = 0; i < 4; ++i) {
        char16_t c = suffix.at(i).unicode();
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != expected[i])
            return false;
    }
    return true;
}
