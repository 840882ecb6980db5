#pragma once

#include <QDialog>

class QPushButton;

namespace briefels {

// A dialog that only tells the user something: a read-only text on the
// colour of an active title bar, and an OK button that closes it.
class InformationDialog : public QDialog {
    Q_OBJECT

protected:
    InformationDialog(const char* text, const QString& buttonName, QWidget* parent);

    QPushButton& okButton() const { return *okButton_; }

    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* okButton_;
};

} // namespace briefels
