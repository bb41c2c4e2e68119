// The import dialog on real widgets: the options a refusal names are set and the preview
// shows the rows as they read; a change that makes the file unreadable says why and holds
// OK back. The window opens it for a refused file that an option mends, and for the open
// file on request (Ctrl+I, the report box's menu), and reads the file as it says.
#include "app/import_dialog.h"
#include "app/main_window.h"
#include "gui_test_main.h"
#include "testing/gui_driver.h"
#include "headless_reports.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using quillon::TFormMain;
using quillon::TReadOptions;

namespace {

const QString kWriters = QStringLiteral(QUILLON_TEST_DATA "/writers");
const QString kPipe = kWriters + QStringLiteral("/pandas_to_csv_pipe.csv");
const QString kPlain = kWriters + QStringLiteral("/plain.csv");

}  // namespace

class TestImport : public QObject {
  Q_OBJECT

 private slots:
  void refusalSetsItsOptionsAndThePreviewShowsTheRows() {
    std::optional<quillon::TDataFault> fault;
    try {
      quillon::ReadDataFile(kPipe.toStdString());
    } catch (const quillon::EDataError& e) {
      fault = e.Fault();
    }
    QVERIFY(fault.has_value());
    quillon::TImportDialog dialog(nullptr, kPipe, {}, fault);
    QCOMPARE(dialog.cbSeparator.currentText(), QStringLiteral("|"));
    QVERIFY(dialog.lblMessage.text().contains(QStringLiteral("set Separator to |")));
    QVERIFY(dialog.Buttons.button(QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(dialog.tblPreview.rowCount(), 7);  // the header and six rows
    QCOMPARE(dialog.tblPreview.item(0, 0)->text(), QStringLiteral("1 header"));
    QCOMPARE(dialog.tblPreview.item(1, 1)->text(), QStringLiteral("8.3"));
    QCOMPARE(dialog.tblPreview.item(1, 2)->text(), QStringLiteral("10.3"));
    QCOMPARE(dialog.Options().Separator, std::optional<char>('|'));

    dialog.cbSeparator.setCurrentIndex(0);  // detect: refused again, and why
    QVERIFY(!dialog.Buttons.button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(dialog.lblPreview.text().contains(QStringLiteral("numbers separated by")));
    dialog.edComment.setText(QStringLiteral("\""));  // an option that cannot be
    QVERIFY(!dialog.Buttons.button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(dialog.lblPreview.text().contains(QStringLiteral("comment prefix")));
  }

  void theWindowAsksForARefusedFileAndOnRequest() {
    quillon::gui_test::TErrorRecorder recorder;
    TFormMain form;
    struct TAsked {
      QString Path;
      TReadOptions Options;
      std::optional<quillon::TDataFault> Fault;
    };
    std::vector<TAsked> asked;
    std::optional<TReadOptions> answer;
    form.DataFile.ChooseReadOptions = [&](const QString& Path, const TReadOptions& Options,
                                          const std::optional<quillon::TDataFault>& Fault) {
      asked.push_back({Path, Options, Fault});
      return answer;
    };
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QStringList before = form.MemoResults.Lines.Strings();

    form.OpenDataFile(kPipe);  // cancelled: nothing changes, and no error box
    QCOMPARE(asked.size(), std::size_t{1});
    QVERIFY(asked[0].Fault.has_value());
    QCOMPARE(asked[0].Fault->Hints.at(0).Options.at(0).Option, quillon::TReadOption::Separator);
    QCOMPARE(form.MemoResults.Lines.Strings(), before);
    QVERIFY(recorder.messages.isEmpty());

    answer = asked[0].Options;
    answer->Separator = '|';
    form.OpenDataFile(kPipe);
    QCOMPARE(form.MemoResults.Lines.Strings().value(0),
             QStringLiteral("Data Set: pandas_to_csv_pipe.csv, Fit Test# 1"));
    const QStringList piped = form.MemoResults.Lines.Strings();
    form.OpenDataFile(kPlain);  // the same points, written plainly: the same report
    QStringList plain = form.MemoResults.Lines.Strings();
    plain[0] = piped[0];
    QCOMPARE(piped, plain);

    const std::unique_ptr<QMenu> menu(form.MemoResults.CreateContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) texts.append(action->text());
    QVERIFY(texts.contains(QStringLiteral("Import Data File…")));
    answer.reset();
    QTest::keyClick(&form, Qt::Key_I, Qt::ControlModifier);  // the open file, as it was read
    QCOMPARE(asked.size(), std::size_t{3});
    QVERIFY(!asked[2].Fault.has_value());
    QVERIFY(asked[2].Path.endsWith(QStringLiteral("plain.csv")));
    QVERIFY(asked[2].Options.DropMissing);
  }
};

QUILLON_GUI_TEST_MAIN(TestImport)
#include "import_test.moc"
