/*
 * Runs a table of inputs through mainWindowTitle and compares the whole title, mainly to pin down
 * how empty parts vanish together with their separators.
 */
#include "session/WindowTitle.h"

#include <gtest/gtest.h>

using namespace nv;

TEST(WindowTitle, NamesServerAccountSetAndYear)
{
    // In the third row the server's outer blanks are trimmed and the empty year leaves no trailing
    // space.
    const struct {
        const char *server, *id, *name, *year, *title;
    } cases[] = {
        {"127.0.0.1,1433", "001", "诺凡示范贸易有限公司", "2024",
         "Norvane — 127.0.0.1,1433 — [001]诺凡示范贸易有限公司 2024"},
        {"(local)", "002", "", "2023", "Norvane — (local) — [002] 2023"},
        {" srv\\inst ", "001", "甲", "", "Norvane — srv\\inst — [001]甲"},
        {"", "", "", "", "Norvane"},
        {"srv", "", "", "2024", "Norvane — srv — 2024"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(mainWindowTitle(QString::fromUtf8(c.server), QString::fromUtf8(c.id), QString::fromUtf8(c.name),
                                  QString::fromUtf8(c.year)),
                  QString::fromUtf8(c.title));
    }
}
