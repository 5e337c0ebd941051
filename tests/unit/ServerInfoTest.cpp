#include "catalogue/MemoryServerTree.h"
#include "catalogue/ServerConfiguration.h"

#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

using namespace catalogue;

TEST(ServerInfo, ClearReturnsToTheCreationValuesButKeepsTheLauncherSettings) {
    const ServerConfiguration fresh;
    ServerConfiguration info;
    info.setResFolder(QString());
    EXPECT_EQ(info.ResFolder(), QStringLiteral("VokResource\\")); // never empty once set

    info.ServerList().Add();
    UpdateItem* item = info.UpdateItems().Add();
    item->DownType = UpdateCategory::Background;
    item->setEnable(false);
    info.UpdateItems().Add()->DownType = UpdateCategory::OnDemand;
    EXPECT_EQ(info.FileCount(), 2);
    EXPECT_EQ(info.SysFileCount(), 0);
    EXPECT_EQ(info.BgFileCount(), 1); // disabled items count too
    EXPECT_EQ(info.DownIfNeedFileCount(), 1);

    info.FullScreen = !fresh.FullScreen;
    info.VBlank = !fresh.VBlank;
    info.ClassicsUI = !fresh.ClassicsUI;
    info.DisplaySize = GameScreenSize::Size800x600;
    info.EnabledMini = !fresh.EnabledMini;
    info.AssistantKind = 4;
    info.HomeURL = QStringLiteral("http://home/");
    info.MaxClient = 9;
    info.LoginVerURL = QStringLiteral("http://update/");
    info.Clear();
    EXPECT_EQ(info.ServerList().Count(), 0);
    EXPECT_EQ(info.UpdateItems().Count(), 0);
    EXPECT_EQ(info.FullScreen, fresh.FullScreen);
    EXPECT_EQ(info.VBlank, fresh.VBlank);
    EXPECT_EQ(info.ClassicsUI, fresh.ClassicsUI);
    EXPECT_EQ(info.DisplaySize, fresh.DisplaySize);
    EXPECT_EQ(info.EnabledMini, fresh.EnabledMini);
    EXPECT_EQ(info.AssistantKind, fresh.AssistantKind);
    EXPECT_EQ(info.HomeURL, fresh.HomeURL);
    // What the launcher itself is configured with stays.
    EXPECT_EQ(info.MaxClient, 9);
    EXPECT_EQ(info.LoginVerURL, QStringLiteral("http://update/"));
    EXPECT_EQ(info.ResFolder(), QStringLiteral("VokResource\\"));
}

TEST(ServerItem, StateTextImageIndexAndCopy) {
    ServerConfiguration info;
    ServerEntry* server = info.ServerList().Add();
    EXPECT_EQ(server->ImageIndex(), -1);
    for (const auto& [state, text] :
         {std::pair{0, ""}, {1, "-新服"}, {2, "-畅通"}, {3, "-爆满"}, {4, "-维护"}, {5, ""}}) {
        server->State = state;
        EXPECT_EQ(server->StateText(), QString::fromUtf8(text)) << state;
    }
    server->Host = QStringLiteral("h");
    server->Srvid = QStringLiteral("7");
    server->setImageIndex(1);
    ServerEntry* copy = info.ServerList().Add();
    server->AssignTo(copy);
    EXPECT_EQ(copy->Host, QStringLiteral("h"));
    EXPECT_EQ(copy->ImageIndex(), 1);
    EXPECT_TRUE(copy->Srvid.isEmpty()); // not copied
    // Onto another class only the base fields go.
    server->setName(QStringLiteral("一区"));
    server->setEnable(false);
    UpdateItem* other = info.UpdateItems().Add();
    other->Url = QStringLiteral("http://kept/");
    server->AssignTo(other);
    EXPECT_EQ(other->Name(), QStringLiteral("一区"));
    EXPECT_FALSE(other->Enable());
    EXPECT_EQ(other->Url, QStringLiteral("http://kept/"));
}

TEST(Collections, KeepBoundNodesInStep) {
    MemoryServerTree tree(4);
    ServerConfiguration info;
    UpdateItemList& items = info.UpdateItems();
    EXPECT_EQ(items.ImageIndex(), 7);
    UpdateItem* first = items.Add();
    EXPECT_EQ(first->ImageIndex(), 8);
    first->setName(QStringLiteral("one"));

    ITreeNode* root = tree.addTopLevel(QStringLiteral("files"));
    items.setNode(root);
    ASSERT_EQ(tree.roots()[0]->children().size(), 1u);
    const MemoryTreeNode* firstNode = tree.roots()[0]->children()[0].get();
    EXPECT_EQ(firstNode->text(), QStringLiteral("one"));
    EXPECT_EQ(firstNode->imageIndex, 8);
    EXPECT_EQ(tree.roots()[0]->imageIndex, 7);

    // A new item shows at once, with empty text until it is named.
    UpdateItem* second = items.Add();
    ASSERT_EQ(tree.roots()[0]->children().size(), 2u);
    EXPECT_TRUE(tree.roots()[0]->children()[1]->text().isEmpty());
    second->setName(QStringLiteral("two"));
    EXPECT_EQ(tree.roots()[0]->children()[1]->text(), QStringLiteral("two"));
    second->setImageIndex(3);
    EXPECT_EQ(tree.roots()[0]->children()[1]->selectedIndex, 3);

    // Binding another node removes the old one.
    ITreeNode* elsewhere = tree.addTopLevel(QStringLiteral("other"));
    second->setNode(elsewhere);
    EXPECT_EQ(tree.roots()[0]->children().size(), 1u);

    // Unbinding the collection removes its items' nodes and its own node.
    items.setNode(nullptr);
    EXPECT_EQ(tree.nodeCount(), 0);
}

TEST(Collections, NodesNeverOutliveTheirItemsNorItemsTheirNodes) {
    MemoryServerTree tree;
    ServerConfiguration info;
    ServerEntry* bound = info.ServerList().Add();
    ServerEntry* loose = info.ServerList().Add();
    ITreeNode* group = tree.addTopLevel(QStringLiteral("group"));
    bound->setNode(group->addChild(QStringLiteral("bound"), bound));
    ITreeNode* looseNode = group->addChild(QStringLiteral("loose"), loose);

    // Clearing the model frees the servers: the bound node goes with its
    // server, and a node that was never bound no longer names one.
    info.Clear();
    EXPECT_EQ(tree.nodeCount(), 2);
    EXPECT_EQ(looseNode->data(), nullptr);

    // Clearing the tree frees the nodes: the server lets go of its node, so
    // binding it again does not remove the freed one a second time.
    ServerEntry* again = info.ServerList().Add();
    again->setNode(group->addChild(QStringLiteral("again"), again));
    tree.clear();
    EXPECT_EQ(again->Node(), nullptr);
    again->setNode(tree.addTopLevel(QStringLiteral("new")));
    EXPECT_EQ(tree.nodeCount(), 1);
}

TEST(ServerInfo, PersistenceRestoresEveryPropertyAndCollection) {
    ServerConfiguration info;
    info.LoginVerURL = QStringLiteral("http://update/launcher.exe");
    info.LoginVerKind = DownloadKind::Ftp;
    info.DisplaySize = GameScreenSize::Size800x600;
    info.MaxClient = 5;
    info.IDShowMail = false;
    info.setResFolder(QStringLiteral("Res\\"));
    UpdateItem* item = info.UpdateItems().Add();
    item->setName(QStringLiteral("patch"));
    item->Url = QStringLiteral("http://files/patch.rar");
    item->Zip = true;
    item->DownKind = DownloadKind::Album;
    item->DownType = UpdateCategory::OnDemand;
    item->setEnable(false);
    ServerEntry* server = info.ServerList().Add();
    server->Host = QStringLiteral("gate");
    server->Key = "S2V5";
    server->setImageIndex(1);
    info.SecurityFiles().Add()->Password = QStringLiteral("pw");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.json"));
    ASSERT_TRUE(info.SaveToFile(path));
    ServerConfiguration back;
    ASSERT_TRUE(back.LoadFromFile(path).ok());
    EXPECT_EQ(back.toJson(), info.toJson());
    EXPECT_EQ(back.UpdateItems().Items(0)->DownKind, DownloadKind::Album);
    EXPECT_FALSE(back.UpdateItems().Items(0)->Enable());
    EXPECT_EQ(back.ServerList().Items(0)->Key, QByteArray("S2V5"));

    // A refused text changes nothing.
    const auto refused = back.LoadFromString(
        QStringLiteral(R"({"MaxClient":7,"UpdateItems":[{"DownKind":"dkCarrierPigeon"}]})"));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QLatin1String("DownKind")))
        << refused.error().toStdString();
    EXPECT_EQ(back.MaxClient, 5);
    EXPECT_EQ(back.UpdateItems().Count(), 1);
    EXPECT_FALSE(back.LoadFromString(QStringLiteral(R"({"Unknown":1})")).ok());
    ASSERT_TRUE(back.LoadFromString(QStringLiteral(R"({"MaxClient":7})")).ok());
    EXPECT_EQ(back.MaxClient, 7);
    EXPECT_EQ(back.UpdateItems().Count(), 1); // members not given keep their values
}

namespace {

struct RecordedRow : IListRow {
    void setCaption(const QString& text) override { caption = text; }
    void setImageIndex(int index) override { image = index; }
    void setStateIndex(int index) override { state = index; }
    void setData(CollectionItem* item) override { data = item; }
    QString caption;
    int image = -1;
    int state = -1;
    CollectionItem* data = nullptr;
};

struct RecordedRows : IListRows {
    IListRow* add() override { return &rows.emplace_back(); }
    void beginUpdate() override { ++depth; }
    void endUpdate() override { --depth; }
    std::deque<RecordedRow> rows;
    int depth = 0;
};

} // namespace

TEST(Collections, ListRowsFollowTheirItems) {
    ServerConfiguration info;
    UpdateItemList& items = info.UpdateItems();
    items.Add()->setName(QStringLiteral("one"));
    UpdateItem* second = items.Add();
    second->setName(QStringLiteral("two"));
    second->setImageIndex(5);

    RecordedRows rows;
    items.SetListItems(&rows);
    EXPECT_EQ(rows.depth, 0); // the update bracket is closed again
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0].caption, QStringLiteral("one"));
    EXPECT_EQ(rows.rows[0].data, items.Items(0));
    EXPECT_EQ(rows.rows[1].image, 5);

    // A bound row shows later changes of its item.
    second->setName(QStringLiteral("zwei"));
    second->setImageIndex(6);
    EXPECT_EQ(rows.rows[1].caption, QStringLiteral("zwei"));
    EXPECT_EQ(rows.rows[1].image, 6);
    EXPECT_EQ(rows.rows[1].state, 6);

    // Binding a row directly fills it from the item.
    RecordedRow direct;
    items.Items(0)->setListItem(&direct);
    EXPECT_EQ(direct.caption, QStringLiteral("one"));
    EXPECT_EQ(direct.image, items.Items(0)->ImageIndex());
    EXPECT_EQ(direct.state, items.Items(0)->ImageIndex());
    EXPECT_EQ(direct.data, items.Items(0));
}
