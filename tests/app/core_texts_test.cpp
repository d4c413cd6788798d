#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTranslator>
#include <QXmlStreamReader>
#include <functional>
#include <string>

#include "app/translation.h"
#include "database/zelbus_db.h"
#include "firmware/firmware_error.h"
#include "firmware/ozm_flash_file.h"
#include "platform/texts.h"
#include "support/temp_folder.h"

namespace {

using zelbus::test::TempFolder;

std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// The window in English for one test; French again afterwards, for the core and for Qt.
class EnglishWindow : public ::testing::Test {
 protected:
  void SetUp() override { maintix::installTranslations(1033); }
  void TearDown() override {
    zelbus::setTextTranslator(nullptr);
    for (auto* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
  }
};

// A database whose instrument list starts with a wrong tag: the core's error names the file and
// the byte, filled into the English text; without the translator it is French again.
TEST_F(EnglishWindow, DamagedDatabaseErrorComesOutInEnglishWithItsFields) {
  TempFolder folder;
  const std::string path = folder.file("damaged.tdb");
  zelbus::TZelbusDB().SaveToFile(path);
  {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(2);
    file.write("\x05", 1);
  }
  const auto load = [&] { zelbus::TZelbusDB().LoadFromFile(path); };
  EXPECT_EQ(errorOf(load), "Invalid property value (file \"" + path + "\", byte 2)");
  const std::string missing = folder.file("absent.ozm");
  EXPECT_EQ(errorOf([&] { zelbus::TOZMFlashFile().LoadProgram(missing); }),
            "File " + missing + " not found");

  zelbus::setTextTranslator(nullptr);
  EXPECT_EQ(errorOf(load), "Valeur de propriété incorrecte (fichier \"" + path + "\", octet 2)");
}

// The fields of a text: "{...}" for the texts formatted with fmt (their argument index left out,
// since a translation may reorder them), then the printf directives in their order, which a
// translation must keep.
QStringList fieldsOf(const QString& text) {
  static const QRegularExpression braces(R"(\{\d*(:[^}]*)?\})");
  static const QRegularExpression arguments(R"(%\d+)");
  static const QRegularExpression printf(R"(%[-0-9.]*[a-z]|%%)",
                                         QRegularExpression::CaseInsensitiveOption);
  QStringList fields;
  for (const auto& match : braces.globalMatch(text)) fields << "{" + match.captured(1) + "}";
  for (const auto& match : arguments.globalMatch(text)) fields << match.captured();
  fields.sort();
  for (const auto& match : printf.globalMatch(text)) fields << match.captured();
  return fields;
}

// Every text collected for the window, the core's and its own, has its English translation, with
// the fields of its French text. lupdate writes an id as it is, so a marked text with a double
// quote or a line break would make the file unreadable or its id differ from the text; neither
// may be marked.
TEST(TranslationFiles, EveryMessageIsTranslatedWithItsFields) {
  for (const char* path : {ZELBUS_CORE_TS, MAINTIX_TS}) {
    SCOPED_TRACE(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression brokenId(R"(<message id="[^"]*\n)");
    EXPECT_FALSE(brokenId.match(text).hasMatch()) << "an id with a line break";
    QXmlStreamReader xml(text);
    int messages = 0;
    QString french;
    while (!xml.atEnd()) {
      xml.readNext();
      if (!xml.isStartElement()) continue;
      // An id-based message's French text is its id; the others give it as their source.
      if (xml.name() == u"message") french = xml.attributes().value("id").toString();
      if (xml.name() == u"source")
        if (const QString source = xml.readElementText(); !source.isEmpty()) french = source;
      if (xml.name() != u"translation") continue;
      ++messages;
      SCOPED_TRACE(french.toStdString());
      EXPECT_TRUE(xml.attributes().value("type").isEmpty()) << "marked unfinished or obsolete";
      const QString english = xml.readElementText();
      EXPECT_FALSE(english.isEmpty());
      EXPECT_EQ(fieldsOf(english).join(' ').toStdString(),
                fieldsOf(french).join(' ').toStdString());
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(messages, 100);
  }
}

}  // namespace
