#pragma once

#include <string>

#include <QDialog>

namespace briefels {

// The program's name, version, conditions of use and the folder of its files.
class TAboutBox final : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(const std::string& filesFolder, QWidget* parent = nullptr);
};

} // namespace briefels
