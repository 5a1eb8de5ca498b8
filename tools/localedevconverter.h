#pragma once
// The device-language converter: the texts of a device file as row headings, a translation typed
// beside each, loaded from and saved to a translation file of the same {"id", "text"} form.

#include <QWidget>

namespace Ui {
class localeDevConverter;
}

// The width of the row headings, shared by every converter window while the program runs.
extern int headerWidth;

class localeDevConverter : public QWidget {
    Q_OBJECT

public:
    explicit localeDevConverter(QWidget* parent);
    ~localeDevConverter() override;

private slots:
    void on_pB_devOpen_clicked();
    void on_pB_transOpen_clicked();
    void on_pB_transSave_clicked();
    void on_pB_resizeP_clicked();
    void on_pB_resizeM_clicked();
    void on_pB_Close_clicked();

private:
    // Asks for a file and reads its texts (null for an invalid element), in array order; false when
    // cancelled or when the file is refused (the user is told why).
    bool openTexts(QStringList* texts);
    void applyHeaderWidth();
    void fail(const QString& text);

    Ui::localeDevConverter* ui;
};
