/*
 * Loads Qt's Japanese base translation and keeps it installed for the object's lifetime; a failed
 * load or install leaves m_translator null.
 */
#include "framework/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QtTranslations::QtTranslations() {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // Dates and sizes in Qt's dialogs follow the language of their buttons.
    QLocale::setDefault(japanese);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return;
    }
    // Qt keeps only the pointer, so the member must own the translator until the destructor has
    // removed it.
    if (QCoreApplication::installTranslator(translator.get())) m_translator = std::move(translator);
}

QtTranslations::~QtTranslations() {
    if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
}
