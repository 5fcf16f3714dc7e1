// The search form of the main window: the form's fields as a job and as the settings file's values
// (and back), the enabling rules (seller ID, image folder, price bounds) and the clear.
#pragma once

#include "engine/run/JobCheck.h"
#include "engine/run/SearchJob.h"
#include "settings/FormSettings.h"
#include "ui_TFrmMain.h"

class QWidget;

class SearchForm
{
  public:
    explicit SearchForm(Ui::FrmMain& ui);
    // Connects the controls that have enabling rules; context owns the connections.
    void Connect(QWidget* context);

    // The seller ID is typed only in seller mode; its text stays when the edit is disabled.
    void ApplySellerModeRule();
    // The image folder is chosen only when images are saved; its text stays when it is disabled.
    void ApplyImageFolderRule();
    // The price bounds are typed only with a price kind; their texts stay when they are disabled.
    void ApplyPriceKindRule();

    // The job the form describes (its searches and output path are the window's to add); typed
    // receives the keyword and the seller ID as typed, for the checks.
    engine::SearchJob Job(engine::TypedSearchText& typed) const;

    // The form's fields back to their start (the category chooser is the window's).
    void Clear();

    // The settings file's values of the form (not the category and its tree) into the form, and back.
    void Apply(const FormSettings& settings);
    void Fill(FormSettings& settings) const;

  private:
    Ui::FrmMain& ui_;
    QCheckBox* conditions_[7] = {}; // chkCondition1 to chkCondition6 as [1] to [6]
};
