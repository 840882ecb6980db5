#pragma once

#include <QDialog>

namespace briefels {

// The program's name, version and conditions of use.
class TAboutBox final : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

} // namespace briefels
