#pragma once

#include <QSyntaxHighlighter>

namespace briefels {

// Marks in a template what looks like a placeholder but fills in nothing,
// such as "{brifel}" or "{naam" without its closing brace.
class PlaceholderMarks final : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit PlaceholderMarks(QTextDocument& document);

protected:
    void highlightBlock(const QString& text) override;
};

} // namespace briefels
