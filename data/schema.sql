-- Kelvo membership desk: tables of the delivered database (SQLite dialect, run once on a
-- fresh encrypted file by `kelvo-admin initdb`).
--
-- Storage conventions the Jet layer relies on:
--   text       TEXT COLLATE NOCASE (Jet compares text without regard to case)
--   date/time  TEXT 'yyyy-MM-dd HH:mm:ss' (text order is time order)
--   yes/no     YESNO holding 0/1 (the engine reads the type name and gives "True"/"False")
--   integer    INTEGER, number REAL, autonumber INTEGER PRIMARY KEY AUTOINCREMENT
-- Widths given to text columns are enforced as Jet enforces a field size.
-- A block "-- file only {" ... "-- }" is SQLite's own; "-- server only {" ... "-- }" holds
-- its PostgreSQL twin as comment lines, which the server's conversion (PgSchema) runs.

-- ---- members and their movements --------------------------------------------

CREATE TABLE T_MemberInfo (
    ID            INTEGER PRIMARY KEY AUTOINCREMENT,
    InnerCode     TEXT COLLATE NOCASE CHECK (length(InnerCode) <= 40),
    CodeID        TEXT COLLATE NOCASE NOT NULL CHECK (length(CodeID) <= 20),
    memberName    TEXT COLLATE NOCASE CHECK (length(memberName) <= 20),
    Spell         TEXT COLLATE NOCASE CHECK (length(Spell) <= 20),
    memberKind    INTEGER,
    CardLevel     TEXT COLLATE NOCASE CHECK (length(CardLevel) <= 4),
    PassWord      TEXT COLLATE NOCASE CHECK (length(PassWord) <= 128),
    CheapMode     TEXT COLLATE NOCASE CHECK (length(CheapMode) <= 4),
    memberScore   REAL DEFAULT 0,
    CurState      INTEGER,
    CurMoney      REAL DEFAULT 0,
    HisSumMoney   REAL DEFAULT 0,
    CardVailFlag  YESNO DEFAULT 0,
    CardVailDate  TEXT,
    CardIfUpGrade YESNO DEFAULT 0,
    sex           TEXT COLLATE NOCASE CHECK (length(sex) <= 2),
    birthday      TEXT,
    Mobile        TEXT COLLATE NOCASE CHECK (length(Mobile) <= 20),
    Tel           TEXT COLLATE NOCASE CHECK (length(Tel) <= 20),
    EMail         TEXT COLLATE NOCASE CHECK (length(EMail) <= 40),
    IDCard        TEXT COLLATE NOCASE CHECK (length(IDCard) <= 18),
    Addr          TEXT COLLATE NOCASE CHECK (length(Addr) <= 50),
    MemberPhoto   TEXT COLLATE NOCASE CHECK (length(MemberPhoto) <= 100),
    IntroCodeID   TEXT COLLATE NOCASE CHECK (length(IntroCodeID) <= 20),
    AddDate       TEXT,
    RegDate       TEXT,
    Remark        TEXT COLLATE NOCASE CHECK (length(Remark) <= 100),
    UserMan       TEXT COLLATE NOCASE CHECK (length(UserMan) <= 6),
    RemarkInfo    TEXT COLLATE NOCASE CHECK (length(RemarkInfo) <= 100),
    SumScore      INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX UX_MemberInfo_CodeID ON T_MemberInfo (CodeID);
CREATE INDEX IX_MemberInfo_Mobile ON T_MemberInfo (Mobile);
CREATE INDEX IX_MemberInfo_memberName ON T_MemberInfo (memberName);
CREATE INDEX IX_MemberInfo_Spell ON T_MemberInfo (Spell);
CREATE INDEX IX_MemberInfo_IDCard ON T_MemberInfo (IDCard);
CREATE INDEX IX_MemberInfo_CardLevel ON T_MemberInfo (CardLevel);
CREATE INDEX IX_MemberInfo_AddDate ON T_MemberInfo (AddDate);
CREATE INDEX IX_MemberInfo_HisSumMoney ON T_MemberInfo (HisSumMoney);
-- The birthday reminders look members up by date ranges of their birthday.
CREATE INDEX IX_MemberInfo_birthday ON T_MemberInfo (birthday);

-- The members' search key: the five texts a member search looks in (card, mobile, name,
-- ID card, spell), lower-cased, one a line, kept by triggers for every writer. A search
-- reads this narrow table instead of five indexes of T_MemberInfo; on a server a trigram
-- index finds the rows of a fragment of three characters or more, an index of the key's
-- characters and pairs of them those of a shorter one.
CREATE TABLE T_MemberSearch (
    ID        INTEGER PRIMARY KEY,
    SearchKey TEXT COLLATE NOCASE
);
-- file only {
CREATE TRIGGER TR_MemberInfo_Search_Insert AFTER INSERT ON T_MemberInfo BEGIN
    INSERT OR REPLACE INTO T_MemberSearch (ID, SearchKey) VALUES (new.ID, lower(ifnull(new.CodeID, '') || char(10)
        || ifnull(new.Mobile, '') || char(10) || ifnull(new.memberName, '') || char(10) || ifnull(new.IDCard, '')
        || char(10) || ifnull(new.Spell, '')));
END;
CREATE TRIGGER TR_MemberInfo_Search_Update AFTER UPDATE OF ID, CodeID, Mobile, memberName, IDCard, Spell ON T_MemberInfo BEGIN
    DELETE FROM T_MemberSearch WHERE ID = old.ID;
    INSERT OR REPLACE INTO T_MemberSearch (ID, SearchKey) VALUES (new.ID, lower(ifnull(new.CodeID, '') || char(10)
        || ifnull(new.Mobile, '') || char(10) || ifnull(new.memberName, '') || char(10) || ifnull(new.IDCard, '')
        || char(10) || ifnull(new.Spell, '')));
END;
CREATE TRIGGER TR_MemberInfo_Search_Delete AFTER DELETE ON T_MemberInfo BEGIN
    DELETE FROM T_MemberSearch WHERE ID = old.ID;
END;
-- The member list sorted by balance reads this index, not the whole wide table.
CREATE INDEX IX_MemberInfo_Balance ON T_MemberInfo ((CASE WHEN (CurMoney IS NULL) THEN 0 ELSE CurMoney END));
-- }
-- server only {
--   CREATE FUNCTION kelvo_member_search() RETURNS trigger LANGUAGE plpgsql AS $$
--   BEGIN
--       IF TG_OP <> 'INSERT' THEN DELETE FROM t_membersearch WHERE id = OLD.id; END IF;
--       IF TG_OP <> 'DELETE' THEN
--           INSERT INTO t_membersearch (id, searchkey) VALUES (NEW.id, lower(concat_ws(chr(10), coalesce(NEW.codeid, ''),
--               coalesce(NEW.mobile, ''), coalesce(NEW.membername, ''), coalesce(NEW.idcard, ''), coalesce(NEW.spell, ''))));
--       END IF;
--       RETURN NULL;
--   END $$;
--   CREATE TRIGGER tr_memberinfo_search AFTER INSERT OR DELETE OR UPDATE OF id, codeid, mobile, membername, idcard, spell
--       ON t_memberinfo FOR EACH ROW EXECUTE FUNCTION kelvo_member_search();
--   ALTER TABLE t_membersearch ALTER COLUMN searchkey TYPE text;
--   CREATE INDEX ix_membersearch_trgm ON t_membersearch USING gin (searchkey gin_trgm_ops);
--   CREATE INDEX ix_membersearch_grams ON t_membersearch USING gin (jet_text_grams(searchkey));
-- }

CREATE TABLE T_MemberCostInfo (
    CostID      TEXT COLLATE NOCASE,
    CardID      TEXT COLLATE NOCASE,
    CostMoney   REAL,
    CostScore   REAL,
    CostDate    TEXT,
    CostMemo    TEXT COLLATE NOCASE,
    IfMoney     INTEGER,
    XJJN        REAL,
    IfExitGoods INTEGER,
    UserMan     TEXT COLLATE NOCASE,
    SumMoney    REAL,
    ExitCostID  TEXT COLLATE NOCASE,  -- on a return: the CostID of the sale it came from
    OpKey       TEXT COLLATE NOCASE   -- the counter's key of the operation that stored it
);
CREATE INDEX IX_MemberCostInfo_CardID_CostDate ON T_MemberCostInfo (CardID, CostDate);
CREATE INDEX IX_MemberCostInfo_CostDate ON T_MemberCostInfo (CostDate);
CREATE INDEX IX_MemberCostInfo_CostID ON T_MemberCostInfo (CostID);
CREATE INDEX IX_MemberCostInfo_UserMan ON T_MemberCostInfo (UserMan);
CREATE INDEX IX_MemberCostInfo_ExitCostID ON T_MemberCostInfo (ExitCostID);
CREATE UNIQUE INDEX IX_MemberCostInfo_OpKey ON T_MemberCostInfo (OpKey) WHERE OpKey IS NOT NULL;

CREATE TABLE T_GoodsCostDetailInfo (
    CostID         TEXT COLLATE NOCASE,
    CardID         TEXT COLLATE NOCASE,
    GoodsId        TEXT COLLATE NOCASE,
    GoodsPrice     REAL,
    GoodsDisc      REAL,
    GoodsCount     REAL,
    GoodsDiscPrice REAL,
    SumPrice       REAL,
    CostDate       TEXT,
    UserMan        TEXT COLLATE NOCASE
);
CREATE INDEX IX_GoodsCostDetail_CostID ON T_GoodsCostDetailInfo (CostID);
CREATE INDEX IX_GoodsCostDetail_CardID ON T_GoodsCostDetailInfo (CardID);
CREATE INDEX IX_GoodsCostDetail_GoodsId ON T_GoodsCostDetailInfo (GoodsId);
CREATE INDEX IX_GoodsCostDetail_CostDate ON T_GoodsCostDetailInfo (CostDate);

CREATE TABLE T_CardPutMoney (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    CardID     TEXT COLLATE NOCASE,
    PayMoney   REAL,
    PutMoney   REAL,
    CurScore   REAL,
    CheapMoney REAL,
    PayDate    TEXT,
    UserMan    TEXT COLLATE NOCASE,
    OpKey      TEXT COLLATE NOCASE
);
CREATE INDEX IX_CardPutMoney_CardID_PayDate ON T_CardPutMoney (CardID, PayDate);
CREATE INDEX IX_CardPutMoney_PayDate ON T_CardPutMoney (PayDate);
CREATE UNIQUE INDEX IX_CardPutMoney_OpKey ON T_CardPutMoney (OpKey) WHERE OpKey IS NOT NULL;

CREATE TABLE T_ScoreExGoods (
    CardID  TEXT COLLATE NOCASE,
    GoodsID TEXT COLLATE NOCASE,
    ExCount REAL,
    Score   REAL,
    ExDate  TEXT,
    UserMan TEXT COLLATE NOCASE,
    OpKey   TEXT COLLATE NOCASE
);
CREATE INDEX IX_ScoreExGoods_CardID ON T_ScoreExGoods (CardID);
CREATE INDEX IX_ScoreExGoods_ExDate ON T_ScoreExGoods (ExDate);
CREATE INDEX IX_ScoreExGoods_OpKey ON T_ScoreExGoods (OpKey) WHERE OpKey IS NOT NULL;

-- ---- the ledger of every balance, score and stock change ------------------------
-- One row per change, written in the transaction of the change: Account 1 is a card
-- (Amount: money or uses; Score: points), 2 a goods and 3 a gift (Amount: stock).
-- The After columns hold the stored values the change left. Rows of a consumption are
-- found by CostID (appended in order, so a checkout's rows cost no random index pages);
-- the other rows by holder.

CREATE TABLE T_Ledger (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    Account     INTEGER NOT NULL,
    Holder      TEXT COLLATE NOCASE NOT NULL,
    Amount      REAL DEFAULT 0,
    AmountAfter REAL DEFAULT 0,
    Score       REAL DEFAULT 0,
    ScoreAfter  REAL DEFAULT 0,
    Operation   TEXT COLLATE NOCASE,
    CostID      TEXT COLLATE NOCASE,
    RefID       INTEGER,
    Remark      TEXT COLLATE NOCASE,
    UserMan     TEXT COLLATE NOCASE,
    OperDate    TEXT
);
CREATE INDEX IX_Ledger_Holder ON T_Ledger (Account, Holder, ID) WHERE CostID IS NULL;
CREATE INDEX IX_Ledger_CostID ON T_Ledger (CostID, Account, Holder);

-- ---- carts of the sale, return and exchange screens ------------------------------
-- On a server every counter has its own cart:
-- private to each connection: T_SaleGoodsTemp T_ScoreExGoodsTemp

CREATE TABLE T_SaleGoodsTemp (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    GoodsID        TEXT COLLATE NOCASE,
    CardID         TEXT COLLATE NOCASE,
    GoodsName      TEXT COLLATE NOCASE,
    GoodsPrice     REAL,
    GoodsCount     REAL,
    GoodsDisc      REAL,
    GoodsDiscPrice REAL,
    SumPrice       REAL
);

CREATE TABLE T_ScoreExGoodsTemp (
    GoodsID  TEXT COLLATE NOCASE,
    ExCount  REAL,
    Score    REAL,
    OneScore REAL
);

-- ---- reminders, stock movements, log, shifts -----------------------------------

CREATE TABLE T_TipOffSet (
    ID               INTEGER PRIMARY KEY AUTOINCREMENT,
    AddDate          TEXT,
    CardID           TEXT COLLATE NOCASE,
    TipOFFMode       INTEGER,
    TipOffDate       TEXT COLLATE NOCASE,
    TipOffDate_Intro TEXT COLLATE NOCASE,
    TipOffContent    TEXT COLLATE NOCASE,
    TipOffState      INTEGER,
    TipOffResult     TEXT COLLATE NOCASE
);
CREATE INDEX IX_TipOffSet_CardID ON T_TipOffSet (CardID);

CREATE TABLE T_GoodsBuySale (
    GoodsID    TEXT COLLATE NOCASE,
    GoodsCount REAL,
    Kind       INTEGER,
    Remark     TEXT COLLATE NOCASE,
    CreateDate TEXT,
    OperMan    TEXT COLLATE NOCASE
);
CREATE INDEX IX_GoodsBuySale_GoodsID_CreateDate ON T_GoodsBuySale (GoodsID, CreateDate);
CREATE INDEX IX_GoodsBuySale_CreateDate ON T_GoodsBuySale (CreateDate);

CREATE TABLE T_SysLog (
    OperDate TEXT,
    UserMan  TEXT COLLATE NOCASE,
    OperInfo TEXT COLLATE NOCASE
);
CREATE INDEX IX_SysLog_OperDate ON T_SysLog (OperDate);

CREATE TABLE T_LoginDate (
    UserMan   TEXT COLLATE NOCASE,
    LoginDate TEXT,
    LastDate  TEXT,
    IfChange  INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX UX_LoginDate_UserMan ON T_LoginDate (UserMan);

-- ---- settings and report definitions -------------------------------------------

CREATE TABLE T_SysSet (
    IfUse_Birthday    YESNO DEFAULT 0,
    KeepDay           INTEGER DEFAULT 0,
    IfUse_Balance     YESNO DEFAULT 0,
    LessMoney         REAL DEFAULT 0,
    IfUse_RemindWin   YESNO DEFAULT 0,
    IfUse_CostSocre   YESNO DEFAULT 0,
    CostStand         INTEGER DEFAULT 0,
    GetScore          INTEGER DEFAULT 0,
    IfUse_AutoMoveUp  YESNO DEFAULT 0,
    IfUse_LessZero    YESNO DEFAULT 0,
    IfUse_ModiMoney   YESNO DEFAULT 0,
    IfUse_Show        YESNO DEFAULT 0,
    UnitName          TEXT COLLATE NOCASE,
    IfUse_PrintPicket YESNO DEFAULT 0,
    IfUse_Oper        YESNO DEFAULT 0,
    FootNote1         TEXT COLLATE NOCASE,
    FootNote2         TEXT COLLATE NOCASE,
    FootNote3         TEXT COLLATE NOCASE,
    PrintName         TEXT COLLATE NOCASE
);

CREATE TABLE T_PrintSet (
    ID           INTEGER PRIMARY KEY,
    PrintName    TEXT COLLATE NOCASE,
    PrintField   TEXT COLLATE NOCASE,
    nWidth       INTEGER DEFAULT 0,
    nPlace       INTEGER DEFAULT 0,
    BelongReport TEXT COLLATE NOCASE,
    ifPrint      INTEGER DEFAULT 0,
    SortNo       INTEGER DEFAULT 0
);
CREATE INDEX IX_PrintSet_BelongReport ON T_PrintSet (BelongReport, SortNo);

-- ---- dictionaries and master data ----------------------------------------------

CREATE TABLE D_MemberLevel (
    ID        TEXT COLLATE NOCASE NOT NULL,
    UserName  TEXT COLLATE NOCASE,
    rate      REAL DEFAULT 1,
    ScoreUp   REAL DEFAULT 0,
    ScoreDown REAL DEFAULT 0,
    SysSet    INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX UX_MemberLevel_ID ON D_MemberLevel (ID);

CREATE TABLE D_CardCheapStyle (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    CheapID    TEXT COLLATE NOCASE NOT NULL,
    CheapKind  TEXT COLLATE NOCASE,
    CheapName  TEXT COLLATE NOCASE,
    CostMoney  REAL DEFAULT 0,
    CheapMoney REAL DEFAULT 0,
    ReMark     TEXT COLLATE NOCASE,
    sysSet     INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX UX_CardCheapStyle_CheapID ON D_CardCheapStyle (CheapID);

CREATE TABLE D_GoodsKind (
    KindID   TEXT COLLATE NOCASE NOT NULL,
    KindName TEXT COLLATE NOCASE,
    SysSet   INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX UX_GoodsKind_KindID ON D_GoodsKind (KindID);

CREATE TABLE D_GoodsStore (
    GoodsID     TEXT COLLATE NOCASE NOT NULL CHECK (length(GoodsID) <= 20),
    GoodsName   TEXT COLLATE NOCASE CHECK (length(GoodsName) <= 40),
    GoodsKind   TEXT COLLATE NOCASE,
    GoodsSimple TEXT COLLATE NOCASE,
    GoodsUnit   TEXT COLLATE NOCASE CHECK (length(GoodsUnit) <= 20),
    BuyPrice    REAL DEFAULT 0,
    SalePrice   REAL DEFAULT 0,
    GoodsCount  REAL DEFAULT 0,
    GoodsDisc   REAL DEFAULT 0
);
CREATE UNIQUE INDEX UX_GoodsStore_GoodsID ON D_GoodsStore (GoodsID);
CREATE INDEX IX_GoodsStore_GoodsSimple ON D_GoodsStore (GoodsSimple);
CREATE INDEX IX_GoodsStore_GoodsName ON D_GoodsStore (GoodsName);
CREATE INDEX IX_GoodsStore_GoodsKind ON D_GoodsStore (GoodsKind);

CREATE TABLE D_ExchangeGoods (
    Code        TEXT COLLATE NOCASE NOT NULL,
    GoodsName   TEXT COLLATE NOCASE,
    GoodsSimple TEXT COLLATE NOCASE,
    GoodsCount  REAL DEFAULT 0,
    ExScore     REAL DEFAULT 0
);
CREATE UNIQUE INDEX UX_ExchangeGoods_Code ON D_ExchangeGoods (Code);

CREATE TABLE D_UserManage (
    UserCode TEXT COLLATE NOCASE NOT NULL,
    UserName TEXT COLLATE NOCASE,
    PassWord TEXT COLLATE NOCASE,
    Power    TEXT COLLATE NOCASE,
    IFSys    INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX UX_UserManage_UserCode ON D_UserManage (UserCode);

CREATE TABLE D_MemberCardKind (
    CardId   INTEGER PRIMARY KEY,
    CardKind TEXT COLLATE NOCASE
);

CREATE TABLE D_MemberCardState (
    StateID   INTEGER PRIMARY KEY,
    StateName TEXT COLLATE NOCASE
);

CREATE TABLE D_CardCheapKind (
    KindId   TEXT COLLATE NOCASE NOT NULL,
    KindName TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX UX_CardCheapKind_KindId ON D_CardCheapKind (KindId);

CREATE TABLE D_TipOffStyle (
    ID       INTEGER PRIMARY KEY,
    TipStyle TEXT COLLATE NOCASE,
    Flag     INTEGER DEFAULT 0
);

-- Schema version (schema::kCurrentVersion in schema/Schema.h); the program upgrades older files at open.
PRAGMA user_version = 8;
