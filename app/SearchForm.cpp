/*
 * Keeps the main window's search form consistent and converts it to and from a job and the saved
 * settings. Connect hooks the check boxes and the price list to the Apply…Rule methods, which
 * enable or disable the controls that depend on them. ApplyClosedSearchRule re-runs the price and
 * seller rules because a closed search overrides both. Job and Fill read the form, trimming texts
 * and converting them to code page 932, while Apply and Clear write it. The six condition boxes
 * sit in conditions_ at indexes 1 to 6.
 */
#include "app/SearchForm.h"

#include <QDir>

#include "app/FormText.h"

// Slot 0 of conditions_ stays null; every loop over it runs from 1 to 6.
SearchForm::SearchForm(Ui::FrmMain& ui) : ui_(ui)
{
    conditions_[1] = ui.chkCondition1;
    conditions_[2] = ui.chkCondition2;
    conditions_[3] = ui.chkCondition3;
    conditions_[4] = ui.chkCondition4;
    conditions_[5] = ui.chkCondition5;
    conditions_[6] = ui.chkCondition6;
}

void SearchForm::Connect(QWidget* context)
{
    // A check box's handler runs on every change of state, by the user or by code; a list's only
    // when the user chooses an item.
    QObject::connect(ui_.chkSeller, &QCheckBox::toggled, context, [this] {
        // Seller mode decides whether the closed box may be checked, so both rules run.
        ApplySellerModeRule();
        ApplyClosedSearchRule();
    });
    QObject::connect(ui_.chkClosed, &QCheckBox::toggled, context, [this] { ApplyClosedSearchRule(); });
    QObject::connect(ui_.chkImgSave, &QCheckBox::toggled, context, [this] { ApplyImageFolderRule(); });
    // Code that sets cmbPrice's index, as Apply does, must call ApplyPriceKindRule itself.
    QObject::connect(ui_.cmbPrice, &QComboBox::activated, context, [this] { ApplyPriceKindRule(); });
}

void SearchForm::ApplySellerModeRule()
{
    // The seller edit is enabled only when seller mode is on and no closed search is set.
    const bool checked = ui_.chkSeller->isChecked() && !ui_.chkClosed->isChecked();
    ui_.txtSeller->setEnabled(checked);
    ui_.lblSell->setEnabled(checked);
}

void SearchForm::ApplyClosedSearchRule()
{
    const bool closed = ui_.chkClosed->isChecked();
    for (QWidget* widget :
         std::initializer_list<QWidget*>{ui_.lblBuy, ui_.cmbBuy, ui_.lblPrice, ui_.cmbPrice, ui_.lblItemStatus,
                                         ui_.cmbStatus, ui_.lblSeller, ui_.cmbSeller, ui_.lblOrder, ui_.cmbOrder})
        widget->setEnabled(!closed);
    for (int i = 1; i <= 6; ++i)
        conditions_[i]->setEnabled(!closed);
    // The two boxes lock each other: a closed search disables seller mode, and a checked seller
    // mode disables the closed box.
    ui_.chkSeller->setEnabled(!closed);
    ui_.chkClosed->setEnabled(!ui_.chkSeller->isChecked());
    // Both rules also read chkClosed, so they are re-applied after it changes.
    ApplyPriceKindRule();
    ApplySellerModeRule();
}

void SearchForm::ApplyImageFolderRule()
{
    const bool checked = ui_.chkImgSave->isChecked();
    ui_.txtDirPath->setEnabled(checked);
    ui_.btnDirPath->setEnabled(checked);
}

void SearchForm::ApplyPriceKindRule()
{
    // Only cmbPrice indexes 1 and 2 enable the bounds; index 0 or a closed search disables them.
    const bool priced =
        !ui_.chkClosed->isChecked() && (ui_.cmbPrice->currentIndex() == 1 || ui_.cmbPrice->currentIndex() == 2);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{ui_.priceMinEdit, ui_.priceMaxEdit, ui_.lblPrice2, ui_.lblPriceBar})
        widget->setEnabled(priced);
}

engine::SearchJob SearchForm::Job(engine::TypedSearchText& typed) const
{
    engine::SearchJob job;
    job.keyword = ToCp932(Trimmed(ui_.txtWord->text()));
    job.buyKind = ui_.cmbBuy->currentIndex();
    job.priceKind = ui_.cmbPrice->currentIndex();
    job.priceMin = ToCp932(Trimmed(ui_.priceMinEdit->text()));
    job.priceMax = ToCp932(Trimmed(ui_.priceMaxEdit->text()));
    job.itemStatus = ui_.cmbStatus->currentIndex();
    job.sellerKind = ui_.cmbSeller->currentIndex();
    job.sortOrder = ui_.cmbOrder->currentIndex();
    for (int i = 1; i <= 6; ++i)
        job.conditions[static_cast<size_t>(i)] = conditions_[i]->isChecked();
    job.withDetail = ui_.chkDetail->isChecked();
    job.sellerMode = ui_.chkSeller->isChecked();
    job.closedSearch = ui_.chkClosed->isChecked();
    if (job.closedSearch) {
        // The disabled filters keep their values in the form, not in the job.
        const engine::SearchJob open;
        // A default-constructed job supplies the values of an unfiltered search.
        job.buyKind = open.buyKind;
        job.priceKind = open.priceKind;
        job.priceMin.clear();
        job.priceMax.clear();
        job.itemStatus = open.itemStatus;
        job.sellerKind = open.sellerKind;
        job.sortOrder = open.sortOrder;
        job.conditions = open.conditions;
        job.sellerMode = false;
    }
    // The seller ID is copied whatever the mode.
    job.sellerId = ToCp932(Trimmed(ui_.txtSeller->text()));
    job.saveImages = ui_.chkImgSave->isChecked();
    // The image folder is a path, so it goes to the file system's encoding rather than to code
    // page 932.
    job.imageDir = FileSystemPath(Trimmed(ui_.txtDirPath->text()));
    job.topCategory = ui_.cmbCtgr->currentIndex();
    job.topCategoryName = ToCp932(ui_.cmbCtgr->currentText());
    job.maxItems = ui_.spnMaxItems->value();
    // The keyword and the seller ID are checked in their typed form: what code page 932 cannot hold
    // is refused, never searched for as "?".
    typed.keyword = Trimmed(ui_.txtWord->text()).toStdString();
    typed.sellerId = Trimmed(ui_.txtSeller->text()).toStdString();
    return job;
}

void SearchForm::Clear()
{
    ui_.txtWord->clear();
    ui_.priceMinEdit->clear();
    ui_.priceMaxEdit->clear();
    // These are disabled by hand because setChecked(false) on a box that is already unchecked
    // emits no toggled, so the rules would not run.
    ui_.priceMinEdit->setEnabled(false);
    ui_.priceMaxEdit->setEnabled(false);
    ui_.txtSeller->clear();
    ui_.txtSeller->setEnabled(false);
    // The image folder resets to the home folder with a trailing slash.
    ui_.txtDirPath->setText(QDir::homePath() + QLatin1Char('/'));
    ui_.txtDirPath->setEnabled(false);
    ui_.lblPrice2->setEnabled(false);
    ui_.lblPriceBar->setEnabled(false);
    ui_.lblSell->setEnabled(false);

    for (QComboBox* list : {ui_.cmbBuy, ui_.cmbPrice, ui_.cmbStatus, ui_.cmbSeller, ui_.cmbOrder})
        list->setCurrentIndex(0);
    for (QCheckBox* box : {conditions_[1], conditions_[2], conditions_[3], conditions_[4], conditions_[5],
                           conditions_[6], ui_.chkItem, ui_.chkSeller, ui_.chkDetail, ui_.chkImgSave, ui_.chkClosed})
        box->setChecked(false);
    ui_.btnDirPath->setEnabled(false);
    ui_.spnMaxItems->setValue(kMaxItemsDefault);
}

void SearchForm::Apply(const FormSettings& settings)
{
    // Settings texts are stored in code page 932 and converted back to UTF-16 here.
    ui_.txtWord->setText(FromCp932(settings.word));
    ui_.priceMinEdit->setText(FromCp932(settings.priceMin));
    ui_.priceMaxEdit->setText(FromCp932(settings.priceMax));
    ui_.txtSeller->setText(FromCp932(settings.sellerId));
    ui_.txtDirPath->setText(FromCp932(settings.imageDir));
    // A position outside a list (a file edited by hand) leaves the list as it is.
    auto applyPosition = [](QComboBox* list, int position) {
        if (position >= 0 && position < list->count())
            list->setCurrentIndex(position);
    };
    // cmbPrice is left to the end of Apply.
    applyPosition(ui_.cmbBuy, settings.buy);
    applyPosition(ui_.cmbStatus, settings.status);
    applyPosition(ui_.cmbSeller, settings.seller);
    applyPosition(ui_.cmbOrder, settings.order);
    for (int i = 1; i <= 6; ++i)
        conditions_[i]->setChecked(settings.conditions[static_cast<size_t>(i - 1)]);
    // Once Connect has run, a change of state here triggers the enabling rules through the toggled
    // handlers.
    ui_.chkSeller->setChecked(settings.checkSeller);
    ui_.chkDetail->setChecked(settings.checkDetail);
    ui_.chkImgSave->setChecked(settings.checkImage);
    // Seller mode and a closed search exclude each other: a file that sets both (edited by hand)
    // gives seller mode.
    ui_.chkClosed->setChecked(settings.checkClosed && !settings.checkSeller);
    ui_.spnMaxItems->setValue(settings.maxItems);

    // Only price kinds 1 and 2 are applied; a saved 0 or 3 leaves cmbPrice as it is.
    // setCurrentIndex emits no activated, so the rule is applied by hand, after chkClosed is set,
    // because the rule reads it.
    if (settings.price == 1 || settings.price == 2) {
        ui_.cmbPrice->setCurrentIndex(settings.price);
        ApplyPriceKindRule();
    }
}

// Unlike Job, Fill keeps the values of disabled filters, so a closed search still saves the
// open-search settings in the form.
void SearchForm::Fill(FormSettings& settings) const
{
    settings.word = ToCp932(Trimmed(ui_.txtWord->text()));
    settings.priceMin = ToCp932(Trimmed(ui_.priceMinEdit->text()));
    settings.priceMax = ToCp932(Trimmed(ui_.priceMaxEdit->text()));
    settings.sellerId = ToCp932(Trimmed(ui_.txtSeller->text()));
    // The image folder is saved in code page 932, unlike the job's file-system path.
    settings.imageDir = ToCp932(Trimmed(ui_.txtDirPath->text()));
    settings.buy = ui_.cmbBuy->currentIndex();
    settings.price = ui_.cmbPrice->currentIndex();
    settings.status = ui_.cmbStatus->currentIndex();
    settings.seller = ui_.cmbSeller->currentIndex();
    settings.order = ui_.cmbOrder->currentIndex();
    // Fill records the category index, which Apply does not restore.
    settings.category = ui_.cmbCtgr->currentIndex();
    for (int i = 1; i <= 6; ++i)
        settings.conditions[static_cast<size_t>(i - 1)] = conditions_[i]->isChecked();
    settings.checkSeller = ui_.chkSeller->isChecked();
    settings.checkDetail = ui_.chkDetail->isChecked();
    settings.checkImage = ui_.chkImgSave->isChecked();
    settings.maxItems = ui_.spnMaxItems->value();
    settings.checkClosed = ui_.chkClosed->isChecked();
}
