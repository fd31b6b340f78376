/*
 * A panel that lists the attachments of one client or visit and runs the add, change, delete, save
 * and open actions on them through a TAttachments store. SetOwner must come first: until it gives
 * a database, every button does nothing. Each change goes to the database, and then Refill reads
 * the list again. The hidden index on each row therefore follows the store's latest selection.
 */
#include "attachments/AttachmentFrameUnit.h"

#include "app/ResourceStrings.h"
#include "app/UserDialogs.h"
#include "attachments/AttachmentDialogUnit.h"
#include "attachments/AttachmentUnit.h"
#include "mainwindow/Forms.h"

#include "ui_AttachmentFrameUnit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Files larger than 10 MiB that still fit in the database need the user's confirmation before they
// are stored.
constexpr qint64 kBigAttachment = 10 * 1024 * 1024;

// Shows the hourglass until the scope ends, also when it ends by an exception.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFrameAttachments::TFrameAttachments(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::TFrameAttachments>())
{
    m_ui->setupUi(this);
    QTreeWidget* list = m_ui->ListViewFiles;
    // The hidden first column holds each row's index in the store; selectedIndex reads it back to
    // find the attachment behind the row.
    list->setColumnHidden(0, true);
    list->setColumnWidth(1, 180);
    list->setColumnWidth(2, 200);
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    list->header()->setSectionsClickable(false);
    connect(m_ui->ButtonAdd, &QPushButton::clicked, this, &TFrameAttachments::ButtonAddClick);
    connect(m_ui->ButtonModify, &QPushButton::clicked, this, &TFrameAttachments::ButtonModifyClick);
    connect(m_ui->ButtonDelete, &QPushButton::clicked, this, &TFrameAttachments::ButtonDeleteClick);
    connect(m_ui->ButtonSave, &QPushButton::clicked, this, &TFrameAttachments::ButtonSaveClick);
    connect(m_ui->ButtonOpen, &QPushButton::clicked, this, &TFrameAttachments::ButtonOpenClick);
    connect(list, &QTreeWidget::itemActivated, this, &TFrameAttachments::ButtonOpenClick); // double click and Enter
}

TFrameAttachments::~TFrameAttachments() = default;

void TFrameAttachments::SetOwner(TRuvoDatabase* database, int clientID, int visitID)
{
    // Drops the old store and rows first. A null database leaves no store, so the list stays empty
    // and the buttons return at once.
    Detach();
    m_database = database;
    m_attachments = database ? std::make_unique<TAttachments>(*database) : nullptr;
    m_clientID = clientID;
    m_visitID = visitID;
    Refill();
}

void TFrameAttachments::Detach()
{
    m_attachments.reset();
    m_ui->ListViewFiles->clear();
}

void TFrameAttachments::Refill()
{
    QTreeWidget* list = m_ui->ListViewFiles;
    list->clear();
    // With neither a client nor a visit there is nothing to list.
    if (!m_attachments || (m_clientID == 0 && m_visitID == 0))
        return;
    // A visit takes precedence. Select(clientID, 0) adds "VisitID is null", so a client's list
    // shows only the client's own files, not those of its visits.
    if (m_visitID != 0)
        m_attachments->Select(0, m_visitID);
    else
        m_attachments->Select(m_clientID, 0);
    for (int i = 0; i < m_attachments->Count(); ++i) {
        auto* row = new QTreeWidgetItem(list);
        row->setText(0, QString::number(i));
        row->setText(1, m_attachments->FileName(i));
        row->setText(2, m_attachments->Description(i));
        row->setText(3, DateToText(m_attachments->CreateDate(i)));
        row->setText(4, DateToText(m_attachments->ChangeDate(i)));
        row->setText(5, SizeText(m_attachments->Size(i)));
    }
    // Selects the first row so the buttons have a target straight away.
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0), 1);
}

int TFrameAttachments::selectedIndex() const
{
    const QList<QTreeWidgetItem*> selected = m_ui->ListViewFiles->selectedItems();
    if (selected.isEmpty() || !m_attachments)
        return -1;
    const int index = selected.first()->text(0).toInt();
    // An index at or beyond the store's count gives -1, just as having no selection does.
    return index < m_attachments->Count() ? index : -1;
}

void TFrameAttachments::ButtonAddClick()
{
    if (!m_attachments)
        return;
    // Passing no file name leaves the name editable and browsing enabled.
    TAttachmentDialog& dialog = *Forms().AttachmentDialog;
    if (dialog.Execute(QString(), QString()) != QDialog::Accepted)
        return;
    const QString path = dialog.FileName();
    // Refused before the big-file question: no point asking about a file that cannot be stored at all.
    const QString tooLarge =
        m_attachments->TooLargeMessage(QFileInfo(path).size(), QFileInfo(path).fileName(), dialog.Description());
    if (!tooLarge.isEmpty()) {
        UserDialogs::Error(this, RS(rsbigattachment), tooLarge);
        return;
    }
    if (QFileInfo(path).size() > kBigAttachment &&
        !UserDialogs::Confirm(this, RS(rsbigattachment), RS(rsbigattachmentprompt)))
        return;
    {
        // The cursor is restored when the block ends, even when AddAttachment throws.
        BusyCursor busy;
        m_attachments->AddAttachment(m_clientID, m_visitID, path, dialog.Description(), QFileInfo(path).fileName());
    }
    // The list is read again so the new row appears with fresh indices.
    Refill();
}

void TFrameAttachments::ButtonModifyClick()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    const QList<QTreeWidgetItem*> selected = m_ui->ListViewFiles->selectedItems();
    TAttachmentDialog& dialog = *Forms().AttachmentDialog;
    // The current name is passed, so it shows read-only and only the description can change.
    if (dialog.Execute(selected.first()->text(1), selected.first()->text(2)) != QDialog::Accepted)
        return;
    m_attachments->SetDescription(m_attachments->ID(index), dialog.Description());
    Refill();
}

void TFrameAttachments::ButtonDeleteClick()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    if (!UserDialogs::Confirm(this, RS(rsdeleteattachment), RS(rsdeleteattachmentprompt)))
        return;
    // Rows are read again after deleting, because the indices of later rows shift down.
    m_attachments->DeleteAttachment(m_attachments->ID(index));
    Refill();
}

void TFrameAttachments::ButtonSaveClick()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    const QString fileName = m_ui->ListViewFiles->selectedItems().first()->text(1);
    const QString path = UserDialogs::SaveFileName(this, QString(), fileName);
    // An empty path means the user cancelled the save dialog.
    if (path.isEmpty())
        return;
    BusyCursor busy;
    m_attachments->SaveToFile(m_attachments->ID(index), path);
}

void TFrameAttachments::ButtonOpenClick()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    // A folder of this user's own: the copy holds health data that other users must not read.
    const QString path =
        GetPrivateTempDir() + QFileInfo(m_ui->ListViewFiles->selectedItems().first()->text(1)).fileName();
    {
        BusyCursor busy;
        m_attachments->SaveToFile(m_attachments->ID(index), path);
    }
    // Without a program for the file's type nothing would open: say so, and where the copy is.
    UserDialogs::OpenWithSystem(path, this, [this, path] {
        UserDialogs::Error(this, RS(rsopenattachment),
                           RSFormat(rsattachmentopenfailed, {QDir::toNativeSeparators(path)}));
    });
}
