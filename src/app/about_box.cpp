#include "app/about_box.h"

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "app/accessible_names.h"
#include "platform/file_version.h"
#include "session/about_texts.h"

namespace maintix {

namespace {

// Both the address and the caption are HTML-escaped before they go into the anchor, so a quote or
// angle bracket in either cannot break the markup; the accessible name keeps the plain caption.
QLabel* link(const QString& address, const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(
      QString("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), text.toHtmlEscaped()), parent);
  label->setObjectName(name);
  label->setAccessibleName(text);
  label->setTextFormat(Qt::RichText);
  label->setOpenExternalLinks(true);  // the desktop's default program opens it
  return label;
}

}  // namespace

AboutBox::AboutBox(const QString& webSite, const QString& support, QWidget* parent)
    : QDialog(parent) {
  setObjectName("TAboutBox");
  setWindowTitle(tr("A propos"));
  setModal(true);
  setMinimumWidth(420);
  auto* icon = new QLabel(this);
  icon->setObjectName("ProgramIcon");
  icon->setAccessibleName(tr("Icône du programme"));
  icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
  auto* product = new QLabel(tr("Outil de maintenance Zelbus"), this);
  product->setObjectName("ProductName");
  QFont bold = product->font();
  bold.setBold(true);
  // Enlarges the label's own font by a fifth, e.g. 10 pt becomes 12 pt.
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  product->setFont(bold);
  // Each info label uses its key as both object name and accessible name, so nameControls leaves
  // it alone; mouse selection lets the user copy the text.
  const auto label = [this](const char* name) {
    auto* text = new QLabel(this);
    text->setObjectName(name);
    text->setAccessibleName(name);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return text;
  };
  version_ = label("Version");
  copyright_ = label("Copyright");
  comments_ = label("Comments");
  driverVersion_ = label("DriverVersion");
  usbVersion_ = label("LibUsbVersion");
  dataNote_ = label("DataNote");
  dataNote_->setWordWrap(true);
  // Hidden until setDataNote receives a non-empty note.
  dataNote_->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(icon);
  for (QWidget* widget : {static_cast<QWidget*>(product), static_cast<QWidget*>(version_),
                          static_cast<QWidget*>(copyright_), static_cast<QWidget*>(comments_),
                          static_cast<QWidget*>(driverVersion_), static_cast<QWidget*>(usbVersion_),
                          static_cast<QWidget*>(dataNote_)})
    layout->addWidget(widget);
  layout->addWidget(link(webSite, webSite, "LinkLabel", this));
  layout->addWidget(link(support, tr("Support technique"), "LinkLabel1", this));
  layout->addWidget(buttons);
  nameControls(this);
}

void AboutBox::setDataNote(const QString& note) {
  dataNote_->setText(note);
  dataNote_->setVisible(!note.isEmpty());
}

void AboutBox::showEvent(QShowEvent* event) {
  const std::string program = zelbus::runningExecutable();
  const std::string version = zelbus::fileVersionText(program);
  comments_->setText(tr("Mise à jour le ") + QString::fromStdString(zelbus::fileDateText(program)));
  version_->setText(tr("Version ") + QString::fromStdString(version.empty() ? "0.0.0.0" : version));
  copyright_->setText(QString::fromUtf8("© Zelbus"));
  driverVersion_->setText(QString::fromStdString(zelbus::session::serialDriverText()));
  usbVersion_->setText(QString::fromStdString(
      zelbus::session::usbLibraryText(zelbus::session::usbLibraryVersion())));
  QDialog::showEvent(event);
}

}  // namespace maintix
