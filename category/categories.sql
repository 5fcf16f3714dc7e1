-- The category database that ships with Lotscope (db/lt_data.db), built from this file by the build.
-- Every row is cited: the comment beside it names its source (a file in a public repository as
-- owner/repo/path@commit, or an address). See README.md in this folder.

CREATE TABLE T01_Category1 (ID INTEGER PRIMARY KEY, CT1_Name TEXT, CT1_Code TEXT);
CREATE TABLE T02_Category2 (CT1_ID INTEGER NOT NULL, CT2_ID INTEGER NOT NULL, CT2_Name TEXT, CT2_Code TEXT,
    PRIMARY KEY (CT1_ID, CT2_ID));
CREATE TABLE T03_Category3 (CT1_ID INTEGER NOT NULL, CT2_ID INTEGER NOT NULL, CT3_ID INTEGER NOT NULL,
    CT3_Name TEXT, CT3_Code TEXT, PRIMARY KEY (CT1_ID, CT2_ID, CT3_ID));

BEGIN;

-- Top level: the row that stands for no category, then the site's top-level categories in page order.
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (0, '（指定なし）', ''); -- source: the program's own row for "no category", not a site category
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (1, 'コンピュータ', '23336'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (2, '家電、AV、カメラ', '23632'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (3, '音楽', '22152'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (4, '本、雑誌', '21600'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (5, '映画、ビデオ', '21964'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (6, 'おもちゃ、ゲーム', '25464'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (7, 'ホビー、カルチャー', '24242'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (8, 'アンティーク、コレクション', '20000'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (9, 'スポーツ、レジャー', '24698'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (10, '自動車、オートバイ', '26318'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (11, 'ファッション', '23000'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (12, 'アクセサリー、時計', '23140'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (13, 'ビューティー、ヘルスケア', '42177'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (14, '食品、飲料', '23976'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (15, '住まい、インテリア', '24198'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (16, 'ペット、生き物', '2084055844'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (17, '事務、店舗用品', '22896'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (18, '花、園芸', '26086'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (19, 'チケット、金券、宿泊予約', '2084043920'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (20, 'ベビー用品', '24202'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (21, 'タレントグッズ', '2084032594'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (22, 'コミック、アニメグッズ', '20060'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (23, '不動産', '2084060731'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (24, 'チャリティー', '2084217893'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (25, 'その他', '26084'); -- source: inazou/yaho-aucer/classes/baseConf.php@ceccf49f4f0a7ce6acafaa37d5faefec662069cd ; Salman053/auction/scratch/yahoo_home.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56

-- Second level: the cited children, numbered within each parent (page order first, then single citations).
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (1, 1, 'パソコン', '2084039759'); -- source: Salman053/auction/scratch/yahoo_category_23336.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (1, 2, 'タブレット', '2084292086'); -- source: Salman053/auction/scratch/yahoo_category_23336.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (1, 3, '電子ブックリーダー', '2084288672'); -- source: Salman053/auction/scratch/yahoo_category_23336.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (1, 4, '周辺機器', '2084039561'); -- source: Salman053/auction/scratch/yahoo_category_23336.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (1, 5, 'ソフトウエア', '23568'); -- source: Salman053/auction/scratch/yahoo_category_23336.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (1, 6, 'サプライ', '2084039461'); -- source: Salman053/auction/scratch/yahoo_category_23336.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (1, 7, 'パーツ', '2084039480'); -- source: Salman053/auction/scratch/yahoo_category_23336.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (1, 8, 'サーバー', '2084049588'); -- source: Salman053/auction/scratch/yahoo_category_23336.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (1, 9, 'ワークステーション', '23560'); -- source: Salman053/auction/scratch/yahoo_category_23336.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (1, 10, 'PDA', '23557'); -- source: Salman053/auction/scratch/yahoo_category_23336.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (1, 11, 'ポケットコンピュータ', '2084039460'); -- source: Salman053/auction/scratch/yahoo_category_23336.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (1, 12, 'ドメイン名', '27751'); -- source: Salman053/auction/scratch/yahoo_category_23336.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (1, 13, 'その他', '23564'); -- source: Salman053/auction/scratch/yahoo_category_23336.html@c12a5ec1555bd741de8c4abaf4c6c340d1af4c56
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (2, 1, '携帯電話、スマートフォン', '23960'); -- source: ak2ie/YahooAuctionKtaiCheck@1d65ce817ae104d9fe67f80a575c88a7985ef920, a saved 2016 API answer in its tests (file path in second-level-sourced.tsv)
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (6, 1, 'ゲーム', '27727'); -- source: gingerbeardman/gingerbeardman.github.io/_posts/2022-01-30-using-rss-to-create-saved-searches-for-any-website.md@f4dba27f2d2572efcf2c79c8d4528cea8c419d45 ; ThibautBremand/yahoo-auctions-watchdog/scraper/scraper_test.go@0bba0703860dfc74273caae392acdb8ec76605ef
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (6, 2, 'フィギュア', '25888'); -- source: rinodehi1978/resell-trap/samples/yahoo_search.html@91ca281c658e24a3eaf6cd8f32af8cc995e01951
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (6, 3, 'ぬいぐるみ', '40494'); -- source: rinodehi1978/resell-trap/samples/yahoo_search.html@91ca281c658e24a3eaf6cd8f32af8cc995e01951
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (6, 4, 'その他', '26082'); -- source: rinodehi1978/resell-trap/samples/yahoo_search.html@91ca281c658e24a3eaf6cd8f32af8cc995e01951 ; ThibautBremand/yahoo-auctions-watchdog/scraper/scraper_test.go@0bba0703860dfc74273caae392acdb8ec76605ef
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (12, 1, 'ブランド腕時計', '23260'); -- source: Salman053/auction/scratch/test_detail.html@85609f21df08df4de95afc59f15b170fcd9cde9c
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (12, 2, 'メンズ腕時計', '23264'); -- source: Salman053/auction/storage/debug_yahoo_Rolex.html@dd97b97671827dab8bfa6ef5a53111b744b68adb
INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (12, 3, '時計用ベルト、バンド', '2084024555'); -- source: Salman053/auction/storage/debug_yahoo_Rolex.html@dd97b97671827dab8bfa6ef5a53111b744b68adb

COMMIT;
