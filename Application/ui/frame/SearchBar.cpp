/*
 * Runs a query line laid over the top of its parent window: open() shows it and takes the keyboard
 * focus, dismiss() hides it and gives the focus back. The Find button and a released Return both
 * end in submit(), which closes the line and then emits the query. One event filter, set on the
 * field and on the window, brings in the key releases and the resizes.
 */
#include "SearchBar.h"

#include "dialogs/EditFieldMenu.h"
#include "ui/common/StringTable.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace fv::ui {

SearchBar::SearchBar(const DisplayMetrics& metrics, QWidget* window) : QWidget(window), metrics_(metrics) {
    setAccessibleName(QStringLiteral("Search"));
    setAutoFillBackground(true);
    field_ = new QLineEdit(this);
    field_->setAccessibleName(text(Text::SearchFieldName));
    field_->setPlaceholderText(QStringLiteral("Words, \"phrases\", prefix*"));
    field_->setMaxLength(1023);
    EditFieldMenu::attach(field_);
    find_ = new QToolButton(this);
    find_->setText(text(Text::SearchFieldFind));
    find_->setAccessibleName(text(Text::SearchFieldFind));
    close_ = new QToolButton(this);
    close_->setText(QStringLiteral("\u00D7"));
    close_->setAccessibleName(text(Text::SearchFieldClose));
    close_->setToolTip(text(Text::SearchFieldClose));
    // Before scaling, 20 for the controls and a margin of 1 above and below make up the 22 that
    // place() gives the line; change them together.
    const int controlHeight = Scale(metrics, 20);
    for (QWidget* control : std::initializer_list<QWidget*>{field_, find_, close_})
        control->setFixedHeight(controlHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Scale(metrics, 2), Scale(metrics, 1), Scale(metrics, 2), Scale(metrics, 1));
    row->setSpacing(Scale(metrics, 2));
    row->addWidget(field_, 1);
    row->addWidget(find_);
    row->addWidget(close_);
    // The query goes when Return is released, like every Return of the window: a release that reached the
    // pane the keys go back to would act there.
    field_->installEventFilter(this);
    connect(find_, &QToolButton::clicked, this, &SearchBar::submit);
    connect(close_, &QToolButton::clicked, this, &SearchBar::dismiss);
    window->installEventFilter(this);
    // A child that is not hidden explicitly would appear together with the window.
    hide();
}

void SearchBar::open() {
    // Calling open() again while the line is shown must keep focusBefore_, since the focus may be
    // in the field by then.
    if (!isVisible()) {
        QWidget* focus = QApplication::focusWidget();
        focusBefore_ = focus != nullptr && isAncestorOf(focus) ? nullptr : focus;
    }
    place();
    show();
    raise();
    emit heightTaken(height());
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void SearchBar::dismiss() {
    if (!isVisible())
        return;
    hide();
    emit heightTaken(0);
    // The QPointer turns null if its widget was deleted meanwhile; then, or if the widget is
    // hidden now, the window gets the focus.
    if (focusBefore_ != nullptr && focusBefore_->isVisible())
        focusBefore_->setFocus(Qt::OtherFocusReason);
    else
        parentWidget()->setFocus(Qt::OtherFocusReason);
}

void SearchBar::submit() {
    const QString query = field_->text().trimmed();
    if (query.isEmpty())
        return;
    // Closing comes first, so the focus is already back when the slots of submitted run, and one
    // that moves it has the last word.
    dismiss();
    emit submitted(query);
}

void SearchBar::place() {
    // Where the channel header stands, as high as it: the list below keeps its first row in sight. Without
    // a header the panes make room for it.
    setGeometry(0, 0, parentWidget()->width(), Scale(metrics_, 22));
}

bool SearchBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    if (watched == field_ && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held key sends releases marked as auto-repeat; only the real release submits.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            submit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace fv::ui
