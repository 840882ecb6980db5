/*
 * Tests the CSV reader. readCsv splits text into records, each with the line it starts on and its
 * unquoted fields, and uses the separator it is given or one it finds itself.
 * CsvReader::nextAsWritten walks the same records but gives each field as written, quotes
 * included. A record keeps at most maxCsvFields fields, while fieldCount still counts every field.
 * shown turns records into short strings so that whole results compare in one check.
 */
#include "import/csv_reader.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace briefels {
namespace {

// "3: a|b" for the record of two fields that starts on line 3.
std::vector<std::string> shown(const std::vector<CsvRecord>& records) {
    // An empty line is a record with one empty field and shows as "2: ", so a record's fields are
    // never empty.
    std::vector<std::string> lines;
    for (const CsvRecord& record : records) {
        std::string line = std::to_string(record.line) + ":";
        for (std::size_t i = 0; i < record.fields.size(); ++i) {
            // The first field follows a blank and the others a bar, so "a,,b" shows as "1: a||b".
            line += (i == 0 ? " " : "|") + record.fields[i];
        }
        lines.push_back(line);
    }
    return lines;
}

// A named input text and the records shown for it.
struct CsvCase {
    const char* name;
    std::string text;
    std::vector<std::string> records;
};

TEST(ReadCsvTest, SplitsRecordsAndFieldsAndCountsTheirLines) {
    // Lone CR, LF and CRLF each end a record, and a last line without a line end still counts. A
    // quoted field keeps its line ends, and the next record's line number counts the lines inside
    // the quotes, hence 1, 3 and 6. Doubled quotes become one quote. A quote inside an unquoted
    // field is plain text, text after a closing quote is appended, and an unclosed quote is text
    // that ends at its line.
    const CsvCase cases[] = {
        {"LineEnds", "a,b\r\nc,d\ne,f\rg,h", {"1: a|b", "2: c|d", "3: e|f", "4: g|h"}},
        {"EmptyLineAndEmptyFields", "a,,b\n\n,\n", {"1: a||b", "2: ", "3: |"}},
        {"QuotedSeparatorAndLineEnds",
         "\"Vries, Anna\",\"Dorp 1\r\nErgens\"\nBert,\"x\ny\nz\"\nCees,c",
         {"1: Vries, Anna|Dorp 1\r\nErgens", "3: Bert|x\ny\nz", "6: Cees|c"}},
        {"DoubledQuotes", "\"Anna \"\"Ankie\"\"\",\"\"\"\"", {"1: Anna \"Ankie\"|\""}},
        {"QuoteInsideAFieldIsText", "Anna \"Ankie\",a", {"1: Anna \"Ankie\"|a"}},
        {"TextAfterTheClosingQuoteIsKept", "\"Anna\" de Vries,a", {"1: Anna de Vries|a"}},
        {"UnclosedQuoteIsText", "\"Anna,a\nBert,b\n", {"1: \"Anna|a", "2: Bert|b"}},
    };
    for (const CsvCase& c : cases) {
        EXPECT_EQ(shown(readCsv(c.text, ',')), c.records) << c.name;
    }
}

TEST(ReadCsvTest, FindsTheSeparator) {
    const CsvCase cases[] = {
        {"Comma", "Anna,a@x\nBert,b@x\n", {"1: Anna|a@x", "2: Bert|b@x"}},
        {"SemicolonWithCommasInNames",
         "Vries, Anna;a@x\nBert;b@x\n",
         {"1: Vries, Anna|a@x", "2: Bert|b@x"}},
        {"SemicolonWhereEveryNameHasAComma",
         "Vries, Anna;a@x\nJansen, Bert;b@x\n",
         {"1: Vries, Anna|a@x", "2: Jansen, Bert|b@x"}},
        {"Tab", "Vries, Anna\ta@x;b@x\n", {"1: Vries, Anna|a@x;b@x"}},
        {"QuotedCommasDoNotCount", "\"a,b,c\";x\n\"d,e\";y\n", {"1: a,b,c|x", "2: d,e|y"}},
        {"OneColumn", "a@x\nb@x\n", {"1: a@x", "2: b@x"}},
        {"SpreadsheetSeparatorLine", "sep=;\r\nVries, Anna;a@x\r\n", {"2: Vries, Anna|a@x"}},
    };
    for (const CsvCase& c : cases) {
        EXPECT_EQ(shown(readCsv(c.text)), c.records) << c.name;
    }
}

// Fields are scanned eight bytes at a time: every length around that must
// end at its own separator or line end, wherever it falls in a word.
TEST(ReadCsvTest, FieldsEndWhereverTheirEndFalls) {
    // n from 0 to 24 moves every field end through all eight positions of three words. At n=0 the
    // text is ",b\n\r\n\r;,\"\"", which gives "1: |b", "2: ", "3: " and "4: ;|".
    for (std::size_t n = 0; n <= 24; ++n) {
        const std::string a(n, 'a');
        const std::string c(n, 'c');
        // The fourth record's ';' is text under a comma separator, and its last field "\"a…\"a…"
        // joins the text after the closing quote.
        const std::string text = a + ",b\n" + c + "\r\n" + c + "\r;" + a + ",\"" + a + "\"" + a;
        EXPECT_EQ(shown(readCsv(text, ',')),
                  (std::vector<std::string>{"1: " + a + "|b", "2: " + c, "3: " + c,
                                            "4: ;" + a + "|" + a + a}))
            << n;
    }
}

// As written: the same records as next() reads, each field with its quotes.
TEST(ReadCsvTest, GivesFieldsAsWrittenRecordByRecord) {
    const std::string text = "\"Vries, Anna\",\"Dorp 1\r\nErgens\"\nBert,\"x\"\"y\"z\r\"open,a\n" +
                             std::string(5000, ',');
    // Four records come back: 5000 commas give 5001 fields, of which only maxCsvFields are kept,
    // as empty views.
    CsvReader reader(text, ',');
    std::vector<std::vector<std::string_view>> records;
    for (std::vector<std::string_view> fields; reader.nextAsWritten(fields);) {
        records.push_back(fields);
    }
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0],
              (std::vector<std::string_view>{"\"Vries, Anna\"", "\"Dorp 1\r\nErgens\""}));
    // As written, doubled quotes stay doubled and the trailing z follows the closing quote.
    EXPECT_EQ(records[1], (std::vector<std::string_view>{"Bert", "\"x\"\"y\"z"}));
    // An unclosed quote keeps its quote character and still ends at the line.
    EXPECT_EQ(records[2], (std::vector<std::string_view>{"\"open", "a"}));
    EXPECT_EQ(records[3], std::vector<std::string_view>(maxCsvFields));
}

// A line of separators costs no more than its own length: the fields past the
// limit are counted, not kept.
TEST(ReadCsvTest, KeepsAtMostMaxCsvFieldsOfARecord) {
    // Only maxCsvFields fields are kept, so a line of 5000 separators costs no more than its own
    // length.
    const std::vector<CsvRecord> records = readCsv(std::string(5000, ',') + "\na,b\n", ',');
    ASSERT_EQ(records.size(), 2u);
    // 5000 separators give 5001 fields, all counted in fieldCount.
    EXPECT_EQ(records[0].fieldCount, 5001u);
    EXPECT_EQ(records[0].fields.size(), maxCsvFields);
    EXPECT_EQ(shown({records[1]}), std::vector<std::string>{"2: a|b"});
    EXPECT_EQ(records[1].fieldCount, 2u);
}

} // namespace
} // namespace briefels
