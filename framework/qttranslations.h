#pragma once

#include <memory>

class QTranslator;

// Qt's own texts (file dialogs, standard buttons) in the program's language,
// Japanese, from Qt's installed translations, for as long as this lives.
// Without them installed Qt's dialogs stay in English.
class QtTranslations {
  public:
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    bool loaded() const { return m_translator != nullptr; }

  private:
    std::unique_ptr<QTranslator> m_translator;
};
