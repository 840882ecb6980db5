#pragma once

#include <functional>
#include <string>

class QWidget;

namespace briefels {

// Asks a question with the buttons "Ja" and "Nee" in a modal box captioned
// "Briefels"; true for "Ja". "Nee" is the default and Escape's answer: the
// question is asked before something is done that the user may not want.
bool askYesNo(const std::string& question, QWidget* parent);

enum class SaveChoice { Save, Discard, Cancel };

// Asks "Wijzigingen bewaren?" with "Ja", "Nee" and "Annuleren" when a window
// with changes is about to close. "Ja" is the default, so Enter keeps the
// work; Escape means "Annuleren" and leaves the window open.
SaveChoice askSaveChanges(QWidget* parent);

// Escape or the close box on a window: without changes it closes through
// discard; with changes the question decides between save, discard and
// staying open.
void closeAskingToSave(QWidget* window, bool changed, const std::function<void()>& save,
                       const std::function<void()>& discard);

} // namespace briefels
