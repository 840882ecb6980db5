/*
 * Marks, block by block, each stretch that onbekendePlaatsen reports in the line, using red text
 * with a red wavy underline. The line is handed over as UTF-8, so each reported byte offset is
 * turned back into the block's UTF-16 position before it is formatted.
 */
#include "placeholder_marks.h"

#include "mailing/lot_message.h"

#include <QTextCharFormat>

namespace briefels {

PlaceholderMarks::PlaceholderMarks(QTextDocument& document) : QSyntaxHighlighter(&document) {}

void PlaceholderMarks::highlightBlock(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view line(utf8.constData(), std::size_t(utf8.size()));
    QTextCharFormat mark;
    mark.setForeground(Qt::red);
    mark.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    mark.setUnderlineColor(Qt::red);
    // Offsets are in UTF-8 bytes; the block counts UTF-16 units.
    const auto position = [&](std::size_t bytes) {
        // Decodes the prefix up to the offset and counts its units. For example, in "é{x" the byte
        // offset 2 decodes to "é", which is one unit, so it becomes position 1.
        return int(QString::fromUtf8(utf8.constData(), qsizetype(bytes)).size());
    };
    for (const Plaats& plaats : onbekendePlaatsen(line)) {
        const int start = position(plaats.at);
        // The length is the difference of two converted offsets, because the bytes inside a mark
        // need not match its UTF-16 units one to one.
        setFormat(start, position(plaats.at + plaats.size) - start, mark);
    }
}

} // namespace briefels
