-- Structure of the Fintaro database. Every statement may run again on a database that already
-- has it (the set-up runs it on a new database, the restore after a replay): it only adds what
-- is missing and changes no row the user made.

CREATE TABLE IF NOT EXISTS tbl_bancos (
  C_CODBAN INT NOT NULL AUTO_INCREMENT,
  C_NOME VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (C_CODBAN)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS tbl_categorias (
  C_CODCAT INT NOT NULL AUTO_INCREMENT,
  C_DESCRICAO VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (C_CODCAT),
  KEY ix_categorias_descricao (C_DESCRICAO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The categories' tree: C_CODCAT_PAI is the category a category sits under (NULL: one of the
-- first level), at any depth and never in a cycle (the program refuses one, naming it). Books
-- made before the column get it at their next start, every category of the first level.
ALTER TABLE tbl_categorias ADD COLUMN IF NOT EXISTS C_CODCAT_PAI INT NULL DEFAULT NULL;
CREATE INDEX IF NOT EXISTS ix_categorias_pai ON tbl_categorias (C_CODCAT_PAI);

CREATE TABLE IF NOT EXISTS tbl_tipos_contas (
  C_CODTCT INT NOT NULL AUTO_INCREMENT,
  C_DESCRICAO VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (C_CODTCT),
  KEY ix_tipos_contas_descricao (C_DESCRICAO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Amounts (C_LIMITE, C_VALOR) are exact decimals of two places, up to 999.999.999.999,99:
-- fifteen digits, so a double on the way still carries every cent. A database made with
-- double columns is migrated by the program at start-up and after a restore.
CREATE TABLE IF NOT EXISTS tbl_contas (
  C_CODCTA INT NOT NULL AUTO_INCREMENT,
  C_CODTCT INT NOT NULL DEFAULT 0,
  C_NOME VARCHAR(100) NOT NULL DEFAULT '',
  C_CODBAN INT NULL DEFAULT NULL,
  C_AGENCIA VARCHAR(20) NOT NULL DEFAULT '',
  C_CONTA_CARTAO VARCHAR(64) NOT NULL DEFAULT '',
  C_NOME_IMPRESSO_CARTAO VARCHAR(100) NOT NULL DEFAULT '',
  C_LIMITE DECIMAL(14,2) NOT NULL DEFAULT 0,
  C_VENCIMENTO_LIMITE DATE NULL DEFAULT NULL,
  C_CEP VARCHAR(10) NOT NULL DEFAULT '',
  C_ENDERECO VARCHAR(150) NOT NULL DEFAULT '',
  C_COMPLEMENTO VARCHAR(100) NOT NULL DEFAULT '',
  C_BAIRRO VARCHAR(100) NOT NULL DEFAULT '',
  C_MUNICIPIO VARCHAR(100) NOT NULL DEFAULT '',
  C_UF VARCHAR(2) NOT NULL DEFAULT '',
  C_TELEFONE1 VARCHAR(20) NOT NULL DEFAULT '',
  C_TELEFONE2 VARCHAR(20) NOT NULL DEFAULT '',
  C_TELEFONE3 VARCHAR(20) NOT NULL DEFAULT '',
  C_TELEFONE4 VARCHAR(20) NOT NULL DEFAULT '',
  C_RAMAL1 VARCHAR(10) NOT NULL DEFAULT '',
  C_RAMAL2 VARCHAR(10) NOT NULL DEFAULT '',
  C_RAMAL3 VARCHAR(10) NOT NULL DEFAULT '',
  C_RAMAL4 VARCHAR(10) NOT NULL DEFAULT '',
  C_OBSTELEFONE1 VARCHAR(100) NOT NULL DEFAULT '',
  C_OBSTELEFONE2 VARCHAR(100) NOT NULL DEFAULT '',
  C_OBSTELEFONE3 VARCHAR(100) NOT NULL DEFAULT '',
  C_OBSTELEFONE4 VARCHAR(100) NOT NULL DEFAULT '',
  C_EMAIL1 VARCHAR(150) NOT NULL DEFAULT '',
  C_EMAIL2 VARCHAR(150) NOT NULL DEFAULT '',
  C_OBS_EMAIL1 VARCHAR(100) NOT NULL DEFAULT '',
  C_OBS_EMAIL2 VARCHAR(100) NOT NULL DEFAULT '',
  C_INATIVO TINYINT NOT NULL DEFAULT 0,
  C_CONTA_PADRAO TINYINT NOT NULL DEFAULT 0,
  C_FORA_ORCAMENTO TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (C_CODCTA),
  KEY ix_contas_nome (C_NOME),
  KEY ix_contas_tipo (C_CODTCT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
-- A digital bank names its account or card by an identifier of 36 characters (a UUID): books
-- made when the number held 30 get the room at their next start.
ALTER TABLE tbl_contas MODIFY COLUMN C_CONTA_CARTAO VARCHAR(64) NOT NULL DEFAULT '';
-- C_FORA_ORCAMENTO 1: the account's income and expenses are none of the budget's (a savings
-- account whose interest and fees are not the household's month); books of an earlier version
-- get the column at their next start, every account in the budget as before.
ALTER TABLE tbl_contas ADD COLUMN IF NOT EXISTS C_FORA_ORCAMENTO TINYINT NOT NULL DEFAULT 0;

CREATE TABLE IF NOT EXISTS tbl_contatos (
  C_CODCON INT NOT NULL AUTO_INCREMENT,
  C_TIPO_PESSOA VARCHAR(2) NOT NULL DEFAULT 'PF',
  C_GRUPO INT NOT NULL DEFAULT 1,
  C_NOME VARCHAR(150) NOT NULL DEFAULT '',
  C_CPF_CNPJ VARCHAR(14) NOT NULL DEFAULT '',
  C_RG_IE VARCHAR(20) NOT NULL DEFAULT '',
  C_NASCIMENTO DATE NULL DEFAULT NULL,
  C_SEXO INT NOT NULL DEFAULT 1,
  C_POTENCIAL INT NOT NULL DEFAULT 1,
  C_CEP VARCHAR(10) NOT NULL DEFAULT '',
  C_ENDERECO VARCHAR(150) NOT NULL DEFAULT '',
  C_COMPLEMENTO VARCHAR(100) NOT NULL DEFAULT '',
  C_BAIRRO VARCHAR(100) NOT NULL DEFAULT '',
  C_MUNICIPIO VARCHAR(100) NOT NULL DEFAULT '',
  C_UF VARCHAR(2) NOT NULL DEFAULT '',
  C_TELEFONE1 VARCHAR(20) NOT NULL DEFAULT '',
  C_TELEFONE2 VARCHAR(20) NOT NULL DEFAULT '',
  C_TELEFONE3 VARCHAR(20) NOT NULL DEFAULT '',
  C_TELEFONE4 VARCHAR(20) NOT NULL DEFAULT '',
  C_RAMAL1 VARCHAR(10) NOT NULL DEFAULT '',
  C_RAMAL2 VARCHAR(10) NOT NULL DEFAULT '',
  C_RAMAL3 VARCHAR(10) NOT NULL DEFAULT '',
  C_RAMAL4 VARCHAR(10) NOT NULL DEFAULT '',
  C_OBSTELEFONE1 VARCHAR(100) NOT NULL DEFAULT '',
  C_OBSTELEFONE2 VARCHAR(100) NOT NULL DEFAULT '',
  C_OBSTELEFONE3 VARCHAR(100) NOT NULL DEFAULT '',
  C_OBSTELEFONE4 VARCHAR(100) NOT NULL DEFAULT '',
  C_EMAIL1 VARCHAR(150) NOT NULL DEFAULT '',
  C_OBS_EMAIL1 VARCHAR(100) NOT NULL DEFAULT '',
  C_EMAIL2 VARCHAR(150) NOT NULL DEFAULT '',
  C_OBS_EMAIL2 VARCHAR(100) NOT NULL DEFAULT '',
  C_INATIVO TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (C_CODCON),
  KEY ix_contatos_nome (C_NOME)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- C_SENHA holds a salted slow hash (about 100 characters); a row from an old database may
-- still hold the enciphered text, which the login replaces by a hash.
CREATE TABLE IF NOT EXISTS tbl_usuarios (
  C_CODUSU INT NOT NULL AUTO_INCREMENT,
  C_NOME VARCHAR(100) NOT NULL DEFAULT '',
  C_LOGIN VARCHAR(40) NOT NULL DEFAULT '',
  C_SENHA VARCHAR(255) NOT NULL DEFAULT '',
  C_PERMITIR_CADASTRAR_USUARIOS TINYINT NOT NULL DEFAULT 0,
  C_DICA_SENHA VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (C_CODUSU),
  UNIQUE KEY ux_usuarios_login (C_LOGIN)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Transfers write only C_TIPO, C_CODCTA, C_CODCTA_DEST and C_OBSERVACOES; income and expenses
-- leave C_CODCTA_DEST out.
CREATE TABLE IF NOT EXISTS tbl_financeiro (
  C_CODFIN INT NOT NULL AUTO_INCREMENT,
  C_TIPO INT NOT NULL DEFAULT 0,
  C_CODCTA INT NOT NULL DEFAULT 0,
  C_CODCTA_DEST INT NULL DEFAULT NULL,
  C_CODCON INT NULL DEFAULT NULL,
  C_CODCAT INT NULL DEFAULT NULL,
  C_OBSERVACOES TEXT NULL DEFAULT NULL,
  C_MODO_FORMULARIO INT NOT NULL DEFAULT 0,
  PRIMARY KEY (C_CODFIN),
  KEY ix_financeiro_conta (C_CODCTA),
  KEY ix_financeiro_destino (C_CODCTA_DEST),
  KEY ix_financeiro_tipo (C_TIPO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS tbl_financeiro_comp (
  C_CODFIN_COMP INT NOT NULL AUTO_INCREMENT,
  C_CODFIN INT NOT NULL DEFAULT 0,
  C_DATA DATE NULL DEFAULT NULL,
  C_NUMERO_DOCUMENTO VARCHAR(50) NOT NULL DEFAULT '',
  C_HISTORICO VARCHAR(255) NOT NULL DEFAULT '',
  C_VALOR DECIMAL(14,2) NOT NULL DEFAULT 0,
  C_CONCLUIDO TINYINT NOT NULL DEFAULT 0,
  C_CODIGO_BARRAS VARCHAR(44) NULL DEFAULT NULL,
  C_BOLETO_VEZ INT NOT NULL DEFAULT 0,
  PRIMARY KEY (C_CODFIN_COMP),
  KEY ix_financeiro_comp_cab (C_CODFIN),
  KEY ix_financeiro_comp_data (C_DATA),
  UNIQUE KEY ux_financeiro_comp_boleto (C_CODIGO_BARRAS, C_BOLETO_VEZ)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The boleto a row was typed from: its 44-digit bar code (a typed line and its bar code are
-- the same boleto), NULL for a row of none. C_BOLETO_VEZ counts the times one boleto was
-- entered (0 the first, 1 the second the person asked for ...): the key makes a second entry
-- of a boleto a choice the person made, on whichever PC, never two saves that each found none.
-- Books made before the columns get them at their next start.
ALTER TABLE tbl_financeiro_comp
  ADD COLUMN IF NOT EXISTS C_CODIGO_BARRAS VARCHAR(44) NULL DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS C_BOLETO_VEZ INT NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX IF NOT EXISTS ux_financeiro_comp_boleto
  ON tbl_financeiro_comp (C_CODIGO_BARRAS, C_BOLETO_VEZ);

-- The Pix "copia e cola" a row was typed from: the code as pasted (blanks around it dropped),
-- compared byte for byte, NULL for a row of none; its transaction id as the code wrote it; and,
-- as for a boleto, which time the same code was entered, so a second entry of one code is a
-- choice the person made on whichever PC. Books made before the columns get them at their
-- next start.
ALTER TABLE tbl_financeiro_comp
  ADD COLUMN IF NOT EXISTS C_PIX VARCHAR(512) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS C_PIX_TXID VARCHAR(99) NULL DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS C_PIX_VEZ INT NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX IF NOT EXISTS ux_financeiro_comp_pix
  ON tbl_financeiro_comp (C_PIX, C_PIX_VEZ);

-- The open or paid rows of a period (the main window's list, the chart's sums) and each
-- entry's paid amounts (the balances) are read from these indexes alone. Made apart from the
-- table so a database made before them gets them when the script runs again.
CREATE INDEX IF NOT EXISTS ix_financeiro_comp_situacao_data
  ON tbl_financeiro_comp (C_CONCLUIDO, C_DATA, C_CODFIN, C_VALOR);
CREATE INDEX IF NOT EXISTS ix_financeiro_comp_cab_situacao
  ON tbl_financeiro_comp (C_CODFIN, C_CONCLUIDO, C_VALOR);
-- The rows of an amount near a day: what a statement's line may be (the import's matching).
CREATE INDEX IF NOT EXISTS ix_financeiro_comp_valor_data
  ON tbl_financeiro_comp (C_VALOR, C_DATA);

CREATE TABLE IF NOT EXISTS tbl_configuracoes_relatorios (
  C_CODCFG INT NOT NULL AUTO_INCREMENT,
  C_LINHA1 VARCHAR(255) NOT NULL DEFAULT '',
  C_LINHA2 VARCHAR(255) NOT NULL DEFAULT '',
  C_LINHA3 VARCHAR(255) NOT NULL DEFAULT '',
  C_FOTO LONGBLOB NULL DEFAULT NULL,
  PRIMARY KEY (C_CODCFG)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS tbl_versao (
  C_VERSAO VARCHAR(20) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Recurring income, expenses and transfers: each series makes its occurrences as open entries.
-- Dates of a series follow C_PERIODO (0 monthly, 1 yearly, 2 daily, 3 weekly) every
-- C_INTERVALO months, years, days or weeks: a monthly or yearly one on day C_DIA_DO_MES (0:
-- C_INICIO's day) or with C_ULTIMO_DIA_UTIL on the month's last business day, a weekly one on
-- weekday C_DIA_DA_SEMANA (0 Sunday ... 6 Saturday; -1 C_INICIO's); moved off days without
-- banking by C_AJUSTE (0 kept, 1 to the next business day, 2 to the one before); C_FIM says how
-- it ends (0 never, 1 at C_ATE, 2 after C_QUANTIDADE times). A transfer (C_TIPO 2) goes from
-- C_CODCTA to C_CODCTA_DEST. A paused series (C_PAUSADA) makes nothing until it is resumed;
-- C_VALOR_VARIAVEL says C_VALOR is an estimate, the real amount set when each is paid;
-- C_LEMBRETE is how many days before its due date an occurrence counts in the due line; the
-- occurrences due before C_PAGAS_ATE are made paid (a series begun in the past whose past
-- bills the person paid already). C_HORIZONTE is how many months ahead its bills are made (1 to
-- 60); a series paid by automatic debit (C_DEBITO_AUTOMATICO) has each bill made paid on its
-- due day, those due from C_DEBITO_DESDE on (the day the debit was switched on; NULL pays none).
CREATE TABLE IF NOT EXISTS tbl_recorrencias (
  C_CODREC INT NOT NULL AUTO_INCREMENT,
  C_TIPO INT NOT NULL DEFAULT 1,
  C_CODCTA INT NOT NULL DEFAULT 0,
  C_CODCON INT NULL DEFAULT NULL,
  C_CODCAT INT NULL DEFAULT NULL,
  C_HISTORICO VARCHAR(255) NOT NULL DEFAULT '',
  C_NUMERO_DOCUMENTO VARCHAR(50) NOT NULL DEFAULT '',
  C_OBSERVACOES TEXT NULL DEFAULT NULL,
  C_VALOR DECIMAL(14,2) NOT NULL DEFAULT 0,
  C_INICIO DATE NOT NULL,
  C_DIA_DO_MES INT NOT NULL DEFAULT 0,
  C_PERIODO INT NOT NULL DEFAULT 0,
  C_INTERVALO INT NOT NULL DEFAULT 1,
  C_ULTIMO_DIA_UTIL TINYINT NOT NULL DEFAULT 0,
  C_AJUSTE INT NOT NULL DEFAULT 1,
  C_FIM INT NOT NULL DEFAULT 0,
  C_ATE DATE NULL DEFAULT NULL,
  C_QUANTIDADE INT NOT NULL DEFAULT 0,
  C_CODCTA_DEST INT NULL DEFAULT NULL,
  C_DIA_DA_SEMANA INT NOT NULL DEFAULT -1,
  C_PAUSADA TINYINT NOT NULL DEFAULT 0,
  C_VALOR_VARIAVEL TINYINT NOT NULL DEFAULT 0,
  C_LEMBRETE INT NOT NULL DEFAULT 7,
  C_PAGAS_ATE DATE NULL DEFAULT NULL,
  C_HORIZONTE INT NOT NULL DEFAULT 12,
  C_DEBITO_AUTOMATICO TINYINT NOT NULL DEFAULT 0,
  C_DEBITO_DESDE DATE NULL DEFAULT NULL,
  PRIMARY KEY (C_CODREC)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

ALTER TABLE tbl_recorrencias
  ADD COLUMN IF NOT EXISTS C_CODCTA_DEST INT NULL DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS C_DIA_DA_SEMANA INT NOT NULL DEFAULT -1,
  ADD COLUMN IF NOT EXISTS C_PAUSADA TINYINT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS C_VALOR_VARIAVEL TINYINT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS C_LEMBRETE INT NOT NULL DEFAULT 7,
  ADD COLUMN IF NOT EXISTS C_PAGAS_ATE DATE NULL DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS C_HORIZONTE INT NOT NULL DEFAULT 12,
  ADD COLUMN IF NOT EXISTS C_DEBITO_AUTOMATICO TINYINT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS C_DEBITO_DESDE DATE NULL DEFAULT NULL;

-- Each occurrence a series made, by its number: the key makes it once when two programs
-- extend the series at the same moment. C_CODFIN is its entry; NULL once the person deleted
-- or skipped that one occurrence, which is then not made again. An entry is the occurrence of
-- one series at most (a series made from an entry on two PCs at once takes it once).
CREATE TABLE IF NOT EXISTS tbl_recorrencias_ocorrencias (
  C_CODREC INT NOT NULL,
  C_NUMERO INT NOT NULL,
  C_CODFIN INT NULL DEFAULT NULL,
  PRIMARY KEY (C_CODREC, C_NUMERO),
  UNIQUE KEY ux_recorrencias_ocorrencias_lancamento (C_CODFIN)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE UNIQUE INDEX IF NOT EXISTS ux_recorrencias_ocorrencias_lancamento
  ON tbl_recorrencias_ocorrencias (C_CODFIN);

-- The occurrences the person skipped (C_ACAO 1) or postponed to C_DATA (C_ACAO 2), by series
-- and number, whether made yet or not: the making of a series honours them. The key makes
-- each decision once when two PCs skip or postpone the same one at the same moment.
CREATE TABLE IF NOT EXISTS tbl_recorrencias_excecoes (
  C_CODREC INT NOT NULL,
  C_NUMERO INT NOT NULL,
  C_ACAO TINYINT NOT NULL DEFAULT 1,
  C_DATA DATE NULL DEFAULT NULL,
  PRIMARY KEY (C_CODREC, C_NUMERO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The parts a split series repeats on every bill it makes (as tbl_financeiro_partes holds a
-- row's): each of a category, an amount and a note, adding up to the series' amount, to the
-- cent. A series without parts makes its bills in its one category.
CREATE TABLE IF NOT EXISTS tbl_recorrencias_partes (
  C_CODREC INT NOT NULL,
  C_ORDEM INT NOT NULL DEFAULT 1,
  C_CODCAT INT NOT NULL,
  C_VALOR DECIMAL(14,2) NOT NULL DEFAULT 0,
  C_OBSERVACAO VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (C_CODREC, C_ORDEM),
  KEY ix_recorrencias_partes_categoria (C_CODCAT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Holidays the person adds to the national ones (a state's, a city's): C_ANO 0 is every year.
CREATE TABLE IF NOT EXISTS tbl_feriados (
  C_CODFER INT NOT NULL AUTO_INCREMENT,
  C_ANO INT NOT NULL DEFAULT 0,
  C_MES INT NOT NULL DEFAULT 1,
  C_DIA INT NOT NULL DEFAULT 1,
  C_NOME VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (C_CODFER),
  UNIQUE KEY ux_feriados_dia (C_ANO, C_MES, C_DIA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Bank statements imported: each save of a statement is one batch of an account.
-- C_ARQUIVO is the file's name, C_PASTA the folder it was read from.
CREATE TABLE IF NOT EXISTS tbl_importacao_lotes (
  C_CODLOTE BIGINT NOT NULL AUTO_INCREMENT,
  C_CODCTA INT NOT NULL DEFAULT 0,
  C_DATA DATETIME NULL DEFAULT NULL,
  C_ARQUIVO VARCHAR(255) NOT NULL DEFAULT '',
  C_LINHAS INT NOT NULL DEFAULT 0,
  C_PASTA VARCHAR(1024) NOT NULL DEFAULT '',
  PRIMARY KEY (C_CODLOTE),
  KEY ix_importacao_lotes_conta (C_CODCTA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
ALTER TABLE tbl_importacao_lotes ADD COLUMN IF NOT EXISTS C_PASTA VARCHAR(1024) NOT NULL DEFAULT '';
-- C_LAYOUT: the layout of a file that names no account (tbl_importacao_contas) whose answer the
-- batch keeps; undoing the batch gives the layout back the answer of its latest batch left.
ALTER TABLE tbl_importacao_lotes ADD COLUMN IF NOT EXISTS C_LAYOUT VARBINARY(255) NULL DEFAULT NULL;

-- The import key of each statement line imported into an account, unique per account so that
-- two computers saving the same file at once add each line once. Kept as bytes: two keys that
-- differ only in letter case or in trailing blanks are two lines. C_ACAO says what its batch
-- did (0 new entry, 1 row paid, 2 transfer, 4 ignored, 5 matched with a row the person had
-- typed, which keeps its row); the row it made, paid, paired or matched is
-- C_CODFIN/C_CODFIN_COMP, C_CRIADO when the batch added that entry. The *_ANTES columns keep
-- what a paid or paired row held before, C_ESTADO a digest of the row as the batch left it:
-- the undo puts back the one and is refused when the row no longer matches the other.
-- C_VALOR_ANTES is the amount of a row an ignored line set right (a card's purchase whose
-- instalments the issuer divided otherwise), which the undo puts back.
CREATE TABLE IF NOT EXISTS tbl_importacao_chaves (
  C_CODCHAVE BIGINT NOT NULL AUTO_INCREMENT,
  C_CODCTA INT NOT NULL DEFAULT 0,
  C_CHAVE VARBINARY(3000) NOT NULL,
  C_CODLOTE BIGINT NOT NULL DEFAULT 0,
  C_ACAO INT NOT NULL DEFAULT 0,
  C_DATA DATE NULL DEFAULT NULL,
  C_CODFIN INT NULL DEFAULT NULL,
  C_CODFIN_COMP INT NULL DEFAULT NULL,
  C_CRIADO TINYINT NOT NULL DEFAULT 0,
  C_CODCON_CRIADO INT NULL DEFAULT NULL,
  C_TIPO_ANTES INT NULL DEFAULT NULL,
  C_CODCTA_ANTES INT NULL DEFAULT NULL,
  C_CODCTA_DEST_ANTES INT NULL DEFAULT NULL,
  C_CODCON_ANTES INT NULL DEFAULT NULL,
  C_CODCAT_ANTES INT NULL DEFAULT NULL,
  C_DATA_ANTES DATE NULL DEFAULT NULL,
  C_ESTADO CHAR(32) NOT NULL DEFAULT '',
  C_VALOR_ANTES DECIMAL(14,2) NULL DEFAULT NULL,
  PRIMARY KEY (C_CODCHAVE),
  UNIQUE KEY ux_importacao_chaves_conta_chave (C_CODCTA, C_CHAVE),
  KEY ix_importacao_chaves_lote (C_CODLOTE),
  KEY ix_importacao_chaves_parcela (C_CODFIN_COMP),
  KEY ix_importacao_chaves_lancamento (C_CODFIN),
  KEY ix_importacao_chaves_data (C_DATA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
ALTER TABLE tbl_importacao_chaves ADD COLUMN IF NOT EXISTS C_VALOR_ANTES DECIMAL(14,2) NULL DEFAULT NULL;

-- The user's rules for imported lines: a description that contains (or starts with) the text
-- proposes the contact and category, or (C_CODCTA) says the line is a transfer with that other
-- account of the person's. One rule per text.
CREATE TABLE IF NOT EXISTS tbl_importacao_regras (
  C_CODREGRA INT NOT NULL AUTO_INCREMENT,
  C_TEXTO VARCHAR(255) NOT NULL DEFAULT '',
  C_COMECA_COM TINYINT NOT NULL DEFAULT 0,
  C_CODCON INT NULL DEFAULT NULL,
  C_CODCAT INT NULL DEFAULT NULL,
  C_CODCTA INT NULL DEFAULT NULL,
  PRIMARY KEY (C_CODREGRA),
  UNIQUE KEY ux_importacao_regras_texto (C_TEXTO, C_COMECA_COM)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
ALTER TABLE tbl_importacao_regras ADD COLUMN IF NOT EXISTS C_CODCTA INT NULL DEFAULT NULL;
-- The tags a rule gives the entries made of the lines it fits (their names, a comma between
-- them; made when first used). Books made before the column get it at their next start.
ALTER TABLE tbl_importacao_regras ADD COLUMN IF NOT EXISTS C_ETIQUETAS VARCHAR(1000) NOT NULL DEFAULT '';

-- The split a rule learnt from a line the person split (a shop's receipt of food and cleaning):
-- its parts' categories, amounts as given then and notes. A line the rule takes later is
-- proposed the same split in the same proportions of its own amount.
CREATE TABLE IF NOT EXISTS tbl_importacao_regras_partes (
  C_CODREGRA INT NOT NULL,
  C_ORDEM INT NOT NULL DEFAULT 1,
  C_CODCAT INT NOT NULL,
  C_VALOR DECIMAL(14,2) NOT NULL DEFAULT 0,
  C_OBSERVACAO VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (C_CODREGRA, C_ORDEM),
  KEY ix_importacao_regras_partes_categoria (C_CODCAT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The import's settings, one row (C_CODIGO 1): C_TOLERANCIA_DIAS is how many days apart a
-- statement line and a row of the books of its amount may be dated and still be taken for the
-- same movement. Without the row, 3.
CREATE TABLE IF NOT EXISTS tbl_importacao_ajustes (
  C_CODIGO TINYINT NOT NULL,
  C_TOLERANCIA_DIAS INT NOT NULL DEFAULT 3,
  PRIMARY KEY (C_CODIGO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The account the person answered for statements of a layout (the bank's export, and the
-- account the file names, if any) that names no account of the books: asked once, then
-- proposed.
CREATE TABLE IF NOT EXISTS tbl_importacao_contas (
  C_LAYOUT VARBINARY(255) NOT NULL,
  C_CODCTA INT NOT NULL,
  PRIMARY KEY (C_LAYOUT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Names the person answered, when a transfer's lines gave them, as theirs (C_PROPRIO 1: the
-- holder of the accounts, whose transfers between them pair) or someone else's (0); each asked once.
CREATE TABLE IF NOT EXISTS tbl_importacao_titulares (
  C_NOME VARCHAR(150) NOT NULL,
  C_PROPRIO TINYINT NOT NULL DEFAULT 1,
  PRIMARY KEY (C_NOME)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- What a batch made besides its entries (C_TIPO 1 an account, 2 a category, 3 a contact; the
-- row's code in C_CODIGO): a file of another program's books brings them, and undoing its batch
-- removes each one nothing else uses by then.
CREATE TABLE IF NOT EXISTS tbl_importacao_criados (
  C_CODLOTE BIGINT NOT NULL,
  C_TIPO TINYINT NOT NULL,
  C_CODIGO INT NOT NULL,
  PRIMARY KEY (C_TIPO, C_CODIGO),
  KEY ix_importacao_criados_lote (C_CODLOTE)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The column mapping the user made for an account's CSV files of no known bank.
CREATE TABLE IF NOT EXISTS tbl_importacao_mapeamentos (
  C_CODCTA INT NOT NULL,
  C_MAPEAMENTO TEXT NOT NULL,
  PRIMARY KEY (C_CODCTA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The column mappings the user made for an account's CSV files of no known bank, one per
-- layout: C_CABECALHO is the header line the mapping was made on (its fields folded, joined by
-- ";"), C_LAYOUT its digest (32 hexadecimal digits), C_DATA when it was last saved. A mapping
-- of files without a header line stays in tbl_importacao_mapeamentos, as earlier versions kept
-- every mapping.
CREATE TABLE IF NOT EXISTS tbl_importacao_layouts (
  C_CODCTA INT NOT NULL,
  C_LAYOUT CHAR(32) NOT NULL,
  C_CABECALHO TEXT NOT NULL,
  C_MAPEAMENTO TEXT NOT NULL,
  C_DATA DATETIME NULL DEFAULT NULL,
  PRIMARY KEY (C_CODCTA, C_LAYOUT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Credit cards. An account with a row here is a card: its invoices close on day
-- C_DIA_FECHAMENTO and fall due on day C_DIA_VENCIMENTO (1 to 31; a closing day on or after the
-- due day closes in the month before); C_IOF is the rate in percent of the tax on purchases
-- abroad, charged as a line of category C_CODCAT_IOF (NULL: the purchase's).
CREATE TABLE IF NOT EXISTS tbl_cartoes (
  C_CODCTA INT NOT NULL,
  C_DIA_FECHAMENTO INT NOT NULL DEFAULT 3,
  C_DIA_VENCIMENTO INT NOT NULL DEFAULT 10,
  C_IOF DECIMAL(7,4) NOT NULL DEFAULT 3.5000,
  C_CODCAT_IOF INT NULL DEFAULT NULL,
  PRIMARY KEY (C_CODCTA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- C_PENDENTE: the card's rows changed since its invoices' lines were last placed (set by the
-- triggers below, cleared by the placing, which runs before the writing transaction commits).
-- Books made before the column get it set, so that their first start places every card.
ALTER TABLE tbl_cartoes ADD COLUMN IF NOT EXISTS C_PENDENTE TINYINT NOT NULL DEFAULT 1;

-- C_MINIMO: the minimum payment the card asks of an invoice, in percent of its total (NULL: the
-- card sets none, as every card of books made before the column).
ALTER TABLE tbl_cartoes ADD COLUMN IF NOT EXISTS C_MINIMO DECIMAL(7,4) NULL DEFAULT NULL;

-- C_ALTERADAS: the rows (C_CODFIN_COMP, comma separated) whose change marked the card, so that
-- the placing reads and writes those rows' lines alone; '*' when they were too many to list
-- (every row is placed then, as for C_PENDENTE); a list is kept short, each row of a long one
-- writing it again.
ALTER TABLE tbl_cartoes ADD COLUMN IF NOT EXISTS C_ALTERADAS TEXT NULL DEFAULT NULL;

-- A card's invoices, one a month, named by the month they fall due in: the key makes each once
-- however many programs place lines at once. Each keeps its closing and due dates;
-- C_DATAS_PROPRIAS when the person set them (the card's days no longer move them).
CREATE TABLE IF NOT EXISTS tbl_cartoes_faturas (
  C_CODFAT INT NOT NULL AUTO_INCREMENT,
  C_CODCTA INT NOT NULL,
  C_ANO INT NOT NULL,
  C_MES INT NOT NULL,
  C_FECHAMENTO DATE NOT NULL,
  C_VENCIMENTO DATE NOT NULL,
  C_DATAS_PROPRIAS TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (C_CODFAT),
  UNIQUE KEY ux_cartoes_faturas_mes (C_CODCTA, C_ANO, C_MES)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- How a row of a card (tbl_financeiro_comp) is billed, where it is more than one purchase in one
-- payment: C_TIPO 0 purchase, 1 refund, 2 IOF, 3 annual fee, 4 interest, 5 late fee, 6 other
-- charges; C_PARCELAS instalments with the cents of the division on C_PARCELA_RESTO; a refund's
-- or an IOF's purchase in C_ORIGEM, C_CANCELAR when the refund cancels the instalments still to
-- come; C_EXTERIOR a purchase abroad, whose IOF was charged at C_IOF percent.
CREATE TABLE IF NOT EXISTS tbl_cartoes_compras (
  C_CODFIN_COMP INT NOT NULL,
  C_TIPO INT NOT NULL DEFAULT 0,
  C_PARCELAS INT NOT NULL DEFAULT 1,
  C_PARCELA_RESTO INT NOT NULL DEFAULT 1,
  C_ORIGEM INT NULL DEFAULT NULL,
  C_CANCELAR TINYINT NOT NULL DEFAULT 0,
  C_EXTERIOR TINYINT NOT NULL DEFAULT 0,
  C_IOF DECIMAL(7,4) NULL DEFAULT NULL,
  PRIMARY KEY (C_CODFIN_COMP),
  KEY ix_cartoes_compras_origem (C_ORIGEM)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The invoices' lines, made by the program from the card's rows and their plans: instalment
-- C_NUMERO of C_QUANTIDADE of row C_CODFIN_COMP in invoice C_CODFAT. The key holds each
-- instalment once.
CREATE TABLE IF NOT EXISTS tbl_cartoes_linhas (
  C_CODLIN INT NOT NULL AUTO_INCREMENT,
  C_CODFAT INT NOT NULL,
  C_CODFIN_COMP INT NOT NULL,
  C_NUMERO INT NOT NULL DEFAULT 1,
  C_QUANTIDADE INT NOT NULL DEFAULT 1,
  C_VALOR DECIMAL(14,2) NOT NULL DEFAULT 0,
  PRIMARY KEY (C_CODLIN),
  UNIQUE KEY ux_cartoes_linhas_parcela (C_CODFIN_COMP, C_NUMERO),
  KEY ix_cartoes_linhas_fatura (C_CODFAT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The invoices' totals add their lines from this index alone.
CREATE INDEX IF NOT EXISTS ix_cartoes_linhas_fatura_valor ON tbl_cartoes_linhas (C_CODFAT, C_VALOR);

-- What an invoice billed stays as it was once the invoice is settled (closed and paid, in part
-- too): C_DATA and C_HISTORICO are the row's as the line was placed (the invoice still
-- shows a purchase deleted since). A change to a purchase of a settled invoice is an adjustment
-- line of the open one: C_NUMERO negative (-1, -2 ... for each invoice that took one),
-- C_QUANTIDADE 1.
ALTER TABLE tbl_cartoes_linhas
  ADD COLUMN IF NOT EXISTS C_DATA DATE NULL DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS C_HISTORICO VARCHAR(255) NULL DEFAULT NULL;

-- Instalments paid early (antecipação): a purchase's last C_ANTECIPADAS instalments brought
-- forward into the invoice of day C_ANTECIPADA_EM; the discount the issuer gave for them is a
-- refund row of the purchase (C_ORIGEM) with C_DESCONTO 1, made and dropped with it.
-- An invoice split by the issuer (parcelamento): a row of kind 4 (interest) whose value is the
-- plan's interest, with C_FINANCIADO what invoice C_PARCELADA_ANO/C_PARCELADA_MES left to pay;
-- that invoice is credited it (line 0 of the row) and the C_PARCELAS instalments of
-- C_FINANCIADO plus the interest fall in the invoices after it.
ALTER TABLE tbl_cartoes_compras
  ADD COLUMN IF NOT EXISTS C_ANTECIPADAS INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS C_ANTECIPADA_EM DATE NULL DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS C_DESCONTO TINYINT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS C_FINANCIADO DECIMAL(14,2) NULL DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS C_PARCELADA_ANO INT NULL DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS C_PARCELADA_MES INT NULL DEFAULT NULL;

-- The invoice each payment (the row of a transfer into the card) counts for: C_ESCOLHIDA when
-- the person paid that invoice, else the last one closed on the payment's day.
CREATE TABLE IF NOT EXISTS tbl_cartoes_pagamentos (
  C_CODFIN_COMP INT NOT NULL,
  C_CODFAT INT NOT NULL,
  C_ESCOLHIDA TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (C_CODFIN_COMP),
  KEY ix_cartoes_pagamentos_fatura (C_CODFAT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The budget: the amount planned for a category in a month (C_ANO, C_MES 1 to 12), of what it
-- is to receive (C_TIPO 0) or to spend (C_TIPO 1). C_ACUMULAR 1: what is left of that month, or
-- overspent, carries into the next month's available amount. One row per kind, category and
-- month, so that two computers typing the same cell at once never make it twice.
CREATE TABLE IF NOT EXISTS tbl_orcamento (
  C_TIPO INT NOT NULL DEFAULT 1,
  C_CODCAT INT NOT NULL,
  C_ANO INT NOT NULL,
  C_MES INT NOT NULL,
  C_VALOR DECIMAL(14,2) NOT NULL DEFAULT 0,
  C_ACUMULAR TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (C_TIPO, C_CODCAT, C_ANO, C_MES)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Balance of an account: paid income - paid expenses - paid transfers out + paid transfers in;
-- the total adds the credit limit.
--
-- SALDOCONTAS_PAGOS adds every paid row ever made, account by account: one pass over the
-- entries and one over the transfers for what came in. The balances the program shows are
-- kept in tbl_saldos_contas instead, so that reading them does not read every row: the
-- triggers below change an account's figure in the same statement (and so the same
-- transaction) as each insert, change or delete of an entry or of one of its rows, whichever
-- program or script makes it, and a failed save takes its change back with it. Each trigger
-- adds what the rows it touches now count minus what they counted before, as the full sum
-- pairs an entry with its rows: a row whose entry is gone counts for nothing, as it does
-- there. The accounts are written in key order, so two saves lock them in the same order.
-- The triggers read an entry's rows through its own index (FORCE INDEX, the entry's keys
-- first: STRAIGHT_JOIN): their reads lock what they read, and once the server's statistics
-- tell of an entry of many rows and few paid ones it would rather walk every paid row of the
-- books (or, on a small table, every row), waiting for whatever row another program has just
-- paid instead of touching the entry's rows alone.
-- The table is made full (from the full sum) when it is made; the program makes it again from
-- the full sum whenever the triggers were missing or not these, and after a restore or an
-- update script.
--
-- A statement import adds thousands of paid rows in one transaction: with @fintaro_lote_soma
-- set, the two insert triggers leave the figures alone and the import adds its rows' sum to
-- them itself, once, in the same transaction. The rows' trigger says so (@fintaro_lote_saldos):
-- the import counts only what a trigger told it it left, so under triggers another version
-- made (one that counts each row, or one that left them on an earlier setting's name and
-- says nothing) every row still counts once. The insert triggers of the budget's sums and of
-- the change counter below do the same: one statement for a batch instead of one for each
-- of its rows. The undo of a batch deletes its entries under the same setting: the entry's
-- delete trigger leaves the figures to it and says so, and it takes the entries' sums out
-- once; it deletes the entries before their rows, and a row whose entry is gone counts for
-- nothing, so the rows' delete triggers have nothing to leave and say nothing.
CREATE OR REPLACE VIEW SALDOCONTAS_PAGOS AS
SELECT u.C_CODCTA AS C_CODCTA, SUM(u.C_VALOR) AS C_SALDO
FROM (
  SELECT f.C_CODCTA AS C_CODCTA, SUM(CASE f.C_TIPO WHEN 0 THEN d.C_VALOR ELSE -d.C_VALOR END) AS C_VALOR
  FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN
  WHERE d.C_CONCLUIDO = 1 AND f.C_TIPO IN (0, 1, 2)
  GROUP BY f.C_CODCTA
  UNION ALL
  SELECT f.C_CODCTA_DEST, SUM(d.C_VALOR)
  FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN
  WHERE f.C_TIPO = 2 AND d.C_CONCLUIDO = 1 AND f.C_CODCTA_DEST IS NOT NULL
  GROUP BY f.C_CODCTA_DEST
) u
GROUP BY u.C_CODCTA;

CREATE TRIGGER IF NOT EXISTS trg_saldos_parcela_inclusao AFTER INSERT ON tbl_financeiro_comp FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO)
SELECT m.C_CODCTA, SUM(m.C_VALOR) FROM (
  SELECT f.C_CODCTA AS C_CODCTA, IF(f.C_TIPO = 0, NEW.C_VALOR, -NEW.C_VALOR) AS C_VALOR
  FROM tbl_financeiro f WHERE f.C_CODFIN = NEW.C_CODFIN AND f.C_TIPO IN (0, 1, 2)
  UNION ALL
  SELECT f.C_CODCTA_DEST, NEW.C_VALOR
  FROM tbl_financeiro f WHERE f.C_CODFIN = NEW.C_CODFIN AND f.C_TIPO = 2 AND f.C_CODCTA_DEST IS NOT NULL
) m
WHERE NEW.C_CONCLUIDO = 1
GROUP BY m.C_CODCTA ORDER BY m.C_CODCTA
ON DUPLICATE KEY UPDATE C_SALDO = C_SALDO + VALUES(C_SALDO);
ELSE
SET @fintaro_lote_saldos = 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_saldos_parcela_alteracao AFTER UPDATE ON tbl_financeiro_comp FOR EACH ROW
INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO)
SELECT m.C_CODCTA, SUM(m.C_VALOR) FROM (
  SELECT f.C_CODCTA AS C_CODCTA, IF(f.C_TIPO = 0, -OLD.C_VALOR, OLD.C_VALOR) AS C_VALOR
  FROM tbl_financeiro f WHERE f.C_CODFIN = OLD.C_CODFIN AND f.C_TIPO IN (0, 1, 2) AND OLD.C_CONCLUIDO = 1
  UNION ALL
  SELECT f.C_CODCTA_DEST, -OLD.C_VALOR
  FROM tbl_financeiro f WHERE f.C_CODFIN = OLD.C_CODFIN AND f.C_TIPO = 2 AND f.C_CODCTA_DEST IS NOT NULL
    AND OLD.C_CONCLUIDO = 1
  UNION ALL
  SELECT f.C_CODCTA, IF(f.C_TIPO = 0, NEW.C_VALOR, -NEW.C_VALOR)
  FROM tbl_financeiro f WHERE f.C_CODFIN = NEW.C_CODFIN AND f.C_TIPO IN (0, 1, 2) AND NEW.C_CONCLUIDO = 1
  UNION ALL
  SELECT f.C_CODCTA_DEST, NEW.C_VALOR
  FROM tbl_financeiro f WHERE f.C_CODFIN = NEW.C_CODFIN AND f.C_TIPO = 2 AND f.C_CODCTA_DEST IS NOT NULL
    AND NEW.C_CONCLUIDO = 1
) m
WHERE NOT (OLD.C_CODFIN <=> NEW.C_CODFIN AND OLD.C_VALOR <=> NEW.C_VALOR AND OLD.C_CONCLUIDO <=> NEW.C_CONCLUIDO)
GROUP BY m.C_CODCTA ORDER BY m.C_CODCTA
ON DUPLICATE KEY UPDATE C_SALDO = C_SALDO + VALUES(C_SALDO);

CREATE TRIGGER IF NOT EXISTS trg_saldos_parcela_exclusao AFTER DELETE ON tbl_financeiro_comp FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO)
SELECT m.C_CODCTA, SUM(m.C_VALOR) FROM (
  SELECT f.C_CODCTA AS C_CODCTA, IF(f.C_TIPO = 0, -OLD.C_VALOR, OLD.C_VALOR) AS C_VALOR
  FROM tbl_financeiro f WHERE f.C_CODFIN = OLD.C_CODFIN AND f.C_TIPO IN (0, 1, 2)
  UNION ALL
  SELECT f.C_CODCTA_DEST, -OLD.C_VALOR
  FROM tbl_financeiro f WHERE f.C_CODFIN = OLD.C_CODFIN AND f.C_TIPO = 2 AND f.C_CODCTA_DEST IS NOT NULL
) m
WHERE OLD.C_CONCLUIDO = 1
GROUP BY m.C_CODCTA ORDER BY m.C_CODCTA
ON DUPLICATE KEY UPDATE C_SALDO = C_SALDO + VALUES(C_SALDO);
END IF;

CREATE TRIGGER IF NOT EXISTS trg_saldos_lancamento_inclusao AFTER INSERT ON tbl_financeiro FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO)
SELECT m.C_CODCTA, SUM(m.C_SINAL * d.C_VALOR) FROM (
  SELECT NEW.C_CODCTA AS C_CODCTA, IF(NEW.C_TIPO = 0, 1, -1) AS C_SINAL FROM DUAL WHERE NEW.C_TIPO IN (0, 1, 2)
  UNION ALL
  SELECT NEW.C_CODCTA_DEST, 1 FROM DUAL WHERE NEW.C_TIPO = 2 AND NEW.C_CODCTA_DEST IS NOT NULL
) m STRAIGHT_JOIN tbl_financeiro_comp d FORCE INDEX (ix_financeiro_comp_cab_situacao) ON d.C_CODFIN = NEW.C_CODFIN AND d.C_CONCLUIDO = 1
GROUP BY m.C_CODCTA ORDER BY m.C_CODCTA
ON DUPLICATE KEY UPDATE C_SALDO = C_SALDO + VALUES(C_SALDO);
END IF;

CREATE TRIGGER IF NOT EXISTS trg_saldos_lancamento_alteracao AFTER UPDATE ON tbl_financeiro FOR EACH ROW
INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO)
SELECT m.C_CODCTA, SUM(m.C_SINAL * d.C_VALOR) FROM (
  SELECT OLD.C_CODFIN AS C_CODFIN, OLD.C_CODCTA AS C_CODCTA, IF(OLD.C_TIPO = 0, -1, 1) AS C_SINAL
  FROM DUAL WHERE OLD.C_TIPO IN (0, 1, 2)
  UNION ALL
  SELECT OLD.C_CODFIN, OLD.C_CODCTA_DEST, -1 FROM DUAL WHERE OLD.C_TIPO = 2 AND OLD.C_CODCTA_DEST IS NOT NULL
  UNION ALL
  SELECT NEW.C_CODFIN, NEW.C_CODCTA, IF(NEW.C_TIPO = 0, 1, -1) FROM DUAL WHERE NEW.C_TIPO IN (0, 1, 2)
  UNION ALL
  SELECT NEW.C_CODFIN, NEW.C_CODCTA_DEST, 1 FROM DUAL WHERE NEW.C_TIPO = 2 AND NEW.C_CODCTA_DEST IS NOT NULL
) m STRAIGHT_JOIN tbl_financeiro_comp d FORCE INDEX (ix_financeiro_comp_cab_situacao) ON d.C_CODFIN = m.C_CODFIN AND d.C_CONCLUIDO = 1
WHERE NOT (OLD.C_CODFIN <=> NEW.C_CODFIN AND OLD.C_TIPO <=> NEW.C_TIPO AND OLD.C_CODCTA <=> NEW.C_CODCTA
           AND OLD.C_CODCTA_DEST <=> NEW.C_CODCTA_DEST)
GROUP BY m.C_CODCTA ORDER BY m.C_CODCTA
ON DUPLICATE KEY UPDATE C_SALDO = C_SALDO + VALUES(C_SALDO);

CREATE TRIGGER IF NOT EXISTS trg_saldos_lancamento_exclusao AFTER DELETE ON tbl_financeiro FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO)
SELECT m.C_CODCTA, SUM(m.C_SINAL * d.C_VALOR) FROM (
  SELECT OLD.C_CODCTA AS C_CODCTA, IF(OLD.C_TIPO = 0, -1, 1) AS C_SINAL FROM DUAL WHERE OLD.C_TIPO IN (0, 1, 2)
  UNION ALL
  SELECT OLD.C_CODCTA_DEST, -1 FROM DUAL WHERE OLD.C_TIPO = 2 AND OLD.C_CODCTA_DEST IS NOT NULL
) m STRAIGHT_JOIN tbl_financeiro_comp d FORCE INDEX (ix_financeiro_comp_cab_situacao) ON d.C_CODFIN = OLD.C_CODFIN AND d.C_CONCLUIDO = 1
GROUP BY m.C_CODCTA ORDER BY m.C_CODCTA
ON DUPLICATE KEY UPDATE C_SALDO = C_SALDO + VALUES(C_SALDO);
ELSE
SET @fintaro_lote_saldos = 1;
END IF;

-- What the books hold for the budget: the sum of the income (C_TIPO 0) and expense (C_TIPO 1)
-- rows of each category (0: none) in each month, whether open or paid; transfers never, nor the
-- entries of an account left out of the budget (tbl_contas.C_FORA_ORCAMENTO 1: the account's
-- own trigger below takes its sums out, or puts them back, when the mark changes). Kept
-- as the balances are, by the triggers below in the same statement as each change of an entry
-- or of one of its rows (whichever program, script or import makes it), and made again from the
-- full sum with them (a row whose entry is gone counts for nothing, as there): the budget reads
-- a year of a category in a few rows instead of every row of the year. They read an entry's rows
-- through its own index, as the balances' triggers do, and lock nothing more than those. An
-- import's batch (@fintaro_lote_soma set) adds its new rows' sums itself, once, in its own
-- transaction, as it does for the balances, once the rows' trigger said so
-- (@fintaro_lote_orcamento).
CREATE TABLE IF NOT EXISTS tbl_orcamento_realizado (
  C_TIPO INT NOT NULL,
  C_CODCAT INT NOT NULL,
  C_ANO INT NOT NULL,
  C_MES INT NOT NULL,
  C_VALOR DECIMAL(30,2) NOT NULL DEFAULT 0,
  PRIMARY KEY (C_TIPO, C_CODCAT, C_ANO, C_MES)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_parcela_inclusao AFTER INSERT ON tbl_financeiro_comp FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT f.C_TIPO, COALESCE(f.C_CODCAT, 0), YEAR(NEW.C_DATA), MONTH(NEW.C_DATA), NEW.C_VALOR
FROM tbl_financeiro f WHERE f.C_CODFIN = NEW.C_CODFIN AND f.C_TIPO IN (0, 1) AND NEW.C_DATA IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);
ELSE
SET @fintaro_lote_orcamento = 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_parcela_alteracao AFTER UPDATE ON tbl_financeiro_comp FOR EACH ROW
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT m.C_TIPO, m.C_CODCAT, m.C_ANO, m.C_MES, SUM(m.C_VALOR) FROM (
  SELECT f.C_TIPO AS C_TIPO, COALESCE(f.C_CODCAT, 0) AS C_CODCAT, YEAR(OLD.C_DATA) AS C_ANO, MONTH(OLD.C_DATA) AS C_MES,
         -OLD.C_VALOR AS C_VALOR
  FROM tbl_financeiro f WHERE f.C_CODFIN = OLD.C_CODFIN AND f.C_TIPO IN (0, 1) AND OLD.C_DATA IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
  UNION ALL
  SELECT f.C_TIPO, COALESCE(f.C_CODCAT, 0), YEAR(NEW.C_DATA), MONTH(NEW.C_DATA), NEW.C_VALOR
  FROM tbl_financeiro f WHERE f.C_CODFIN = NEW.C_CODFIN AND f.C_TIPO IN (0, 1) AND NEW.C_DATA IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
) m
WHERE NOT (OLD.C_CODFIN <=> NEW.C_CODFIN AND OLD.C_VALOR <=> NEW.C_VALOR AND OLD.C_DATA <=> NEW.C_DATA)
GROUP BY m.C_TIPO, m.C_CODCAT, m.C_ANO, m.C_MES ORDER BY m.C_TIPO, m.C_CODCAT, m.C_ANO, m.C_MES
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);

CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_parcela_exclusao AFTER DELETE ON tbl_financeiro_comp FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT f.C_TIPO, COALESCE(f.C_CODCAT, 0), YEAR(OLD.C_DATA), MONTH(OLD.C_DATA), -OLD.C_VALOR
FROM tbl_financeiro f WHERE f.C_CODFIN = OLD.C_CODFIN AND f.C_TIPO IN (0, 1) AND OLD.C_DATA IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);
END IF;

CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_lancamento_inclusao AFTER INSERT ON tbl_financeiro FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT NEW.C_TIPO, COALESCE(NEW.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA), SUM(d.C_VALOR)
FROM tbl_financeiro_comp d FORCE INDEX (ix_financeiro_comp_cab_situacao) WHERE d.C_CODFIN = NEW.C_CODFIN AND NEW.C_TIPO IN (0, 1) AND d.C_DATA IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = NEW.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
GROUP BY YEAR(d.C_DATA), MONTH(d.C_DATA) ORDER BY YEAR(d.C_DATA), MONTH(d.C_DATA)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);
END IF;

CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_lancamento_alteracao AFTER UPDATE ON tbl_financeiro FOR EACH ROW
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT m.C_TIPO, m.C_CODCAT, YEAR(d.C_DATA), MONTH(d.C_DATA), SUM(m.C_SINAL * d.C_VALOR) FROM (
  SELECT OLD.C_CODFIN AS C_CODFIN, OLD.C_TIPO AS C_TIPO, COALESCE(OLD.C_CODCAT, 0) AS C_CODCAT, -1 AS C_SINAL
  FROM DUAL WHERE OLD.C_TIPO IN (0, 1) AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = OLD.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
  UNION ALL
  SELECT NEW.C_CODFIN, NEW.C_TIPO, COALESCE(NEW.C_CODCAT, 0), 1 FROM DUAL WHERE NEW.C_TIPO IN (0, 1) AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = NEW.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
) m STRAIGHT_JOIN tbl_financeiro_comp d FORCE INDEX (ix_financeiro_comp_cab_situacao) ON d.C_CODFIN = m.C_CODFIN AND d.C_DATA IS NOT NULL
WHERE NOT (OLD.C_CODFIN <=> NEW.C_CODFIN AND OLD.C_TIPO <=> NEW.C_TIPO AND OLD.C_CODCAT <=> NEW.C_CODCAT
           AND OLD.C_CODCTA <=> NEW.C_CODCTA)
GROUP BY m.C_TIPO, m.C_CODCAT, YEAR(d.C_DATA), MONTH(d.C_DATA)
ORDER BY m.C_TIPO, m.C_CODCAT, YEAR(d.C_DATA), MONTH(d.C_DATA)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);

CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_lancamento_exclusao AFTER DELETE ON tbl_financeiro FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT OLD.C_TIPO, COALESCE(OLD.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA), -SUM(d.C_VALOR)
FROM tbl_financeiro_comp d FORCE INDEX (ix_financeiro_comp_cab_situacao) WHERE d.C_CODFIN = OLD.C_CODFIN AND OLD.C_TIPO IN (0, 1) AND d.C_DATA IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = OLD.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
GROUP BY YEAR(d.C_DATA), MONTH(d.C_DATA) ORDER BY YEAR(d.C_DATA), MONTH(d.C_DATA)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);
ELSE
SET @fintaro_lote_orcamento = 1;
END IF;

-- An account marked out of the budget takes its entries' sums out of it, and one marked back
-- puts them in again, in the statement that changes the mark: the row it updates stays locked
-- to the end of the transaction, and the entries' triggers read that row, so a save of one of
-- its entries meanwhile waits and counts under the mark it finds.
CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_conta_alteracao AFTER UPDATE ON tbl_contas FOR EACH ROW
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT f.C_TIPO, COALESCE(f.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA),
       IF(NEW.C_FORA_ORCAMENTO = 1, -SUM(d.C_VALOR), SUM(d.C_VALOR))
FROM tbl_financeiro f STRAIGHT_JOIN tbl_financeiro_comp d FORCE INDEX (ix_financeiro_comp_cab_situacao)
  ON d.C_CODFIN = f.C_CODFIN AND d.C_DATA IS NOT NULL
WHERE f.C_CODCTA = NEW.C_CODCTA AND f.C_TIPO IN (0, 1) AND OLD.C_CODCTA <=> NEW.C_CODCTA
  AND (OLD.C_FORA_ORCAMENTO = 1) <> (NEW.C_FORA_ORCAMENTO = 1)
GROUP BY f.C_TIPO, COALESCE(f.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA)
ORDER BY f.C_TIPO, COALESCE(f.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);

-- Split entries: a row of an income or expense (tbl_financeiro_comp) may be told in parts, each
-- of a category of its own with its amount and note; the program writes a row's parts only
-- when they add up to the row's amount, to the cent, in the transaction of that write. A row
-- without parts keeps the one category of its entry and is read as before. A part may be
-- negative (the taxes taken from a salary). C_ORDEM is the part's place in its row (1, 2 ...).
CREATE TABLE IF NOT EXISTS tbl_financeiro_partes (
  C_CODPAR INT NOT NULL AUTO_INCREMENT,
  C_CODFIN_COMP INT NOT NULL,
  C_ORDEM INT NOT NULL DEFAULT 1,
  C_CODCAT INT NOT NULL,
  C_VALOR DECIMAL(14,2) NOT NULL DEFAULT 0,
  C_OBSERVACAO VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (C_CODPAR),
  UNIQUE KEY ux_financeiro_partes_ordem (C_CODFIN_COMP, C_ORDEM),
  KEY ix_financeiro_partes_categoria (C_CODCAT)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The budget's sums with the parts: each part of a row moves its amount, in the row's month,
-- from the entry's category to its own. The rows' triggers above go on counting every row in
-- its entry's category, and these below add the moves, so a row whose parts were to stop
-- adding up to it (another program changing its amount) still counts whole, the difference
-- left in the entry's category. They run in an import's batch too: the batch sums its rows,
-- not their parts. A move counts while its row and entry are there, as the rows' sums do.
CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_partes_inclusao AFTER INSERT ON tbl_financeiro_partes FOR EACH ROW
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT f.C_TIPO, IF(k.C_LADO = 1, NEW.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA),
       SUM(IF(k.C_LADO = 1, NEW.C_VALOR, -NEW.C_VALOR))
FROM tbl_financeiro_comp d STRAIGHT_JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN AND f.C_TIPO IN (0, 1)
  JOIN (SELECT 1 AS C_LADO UNION ALL SELECT 2) k
WHERE d.C_CODFIN_COMP = NEW.C_CODFIN_COMP AND d.C_DATA IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
GROUP BY f.C_TIPO, IF(k.C_LADO = 1, NEW.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA)
ORDER BY f.C_TIPO, IF(k.C_LADO = 1, NEW.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);

CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_partes_alteracao AFTER UPDATE ON tbl_financeiro_partes FOR EACH ROW
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT f.C_TIPO, IF(k.C_LADO = 1, q.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA),
       SUM(IF(k.C_LADO = 1, q.C_SINAL, -q.C_SINAL) * q.C_VALOR) FROM (
  SELECT OLD.C_CODFIN_COMP AS C_CODFIN_COMP, OLD.C_CODCAT AS C_CODCAT, OLD.C_VALOR AS C_VALOR, -1 AS C_SINAL
  UNION ALL
  SELECT NEW.C_CODFIN_COMP, NEW.C_CODCAT, NEW.C_VALOR, 1
) q STRAIGHT_JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = q.C_CODFIN_COMP AND d.C_DATA IS NOT NULL
  STRAIGHT_JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN AND f.C_TIPO IN (0, 1)
  JOIN (SELECT 1 AS C_LADO UNION ALL SELECT 2) k
WHERE NOT (OLD.C_CODFIN_COMP <=> NEW.C_CODFIN_COMP AND OLD.C_CODCAT <=> NEW.C_CODCAT AND OLD.C_VALOR <=> NEW.C_VALOR)
  AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
GROUP BY f.C_TIPO, IF(k.C_LADO = 1, q.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA)
ORDER BY f.C_TIPO, IF(k.C_LADO = 1, q.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);

CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_partes_exclusao AFTER DELETE ON tbl_financeiro_partes FOR EACH ROW
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT f.C_TIPO, IF(k.C_LADO = 1, OLD.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA),
       SUM(IF(k.C_LADO = 1, -OLD.C_VALOR, OLD.C_VALOR))
FROM tbl_financeiro_comp d STRAIGHT_JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN AND f.C_TIPO IN (0, 1)
  JOIN (SELECT 1 AS C_LADO UNION ALL SELECT 2) k
WHERE d.C_CODFIN_COMP = OLD.C_CODFIN_COMP AND d.C_DATA IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
GROUP BY f.C_TIPO, IF(k.C_LADO = 1, OLD.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA)
ORDER BY f.C_TIPO, IF(k.C_LADO = 1, OLD.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);

-- A row's parts go with it: made (over parts already there), moved to another month or entry.
CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_partes_parcela_inclusao AFTER INSERT ON tbl_financeiro_comp FOR EACH ROW
IF @fintaro_lote_linhas IS NULL THEN
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT f.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(NEW.C_DATA), MONTH(NEW.C_DATA),
       SUM(IF(k.C_LADO = 1, p.C_VALOR, -p.C_VALOR))
FROM tbl_financeiro_partes p STRAIGHT_JOIN tbl_financeiro f ON f.C_CODFIN = NEW.C_CODFIN AND f.C_TIPO IN (0, 1)
  JOIN (SELECT 1 AS C_LADO UNION ALL SELECT 2) k
WHERE p.C_CODFIN_COMP = NEW.C_CODFIN_COMP AND NEW.C_DATA IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
GROUP BY f.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(f.C_CODCAT, 0))
ORDER BY f.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(f.C_CODCAT, 0))
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);
ELSE
SET @fintaro_lote_partes = 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_partes_parcela_alteracao AFTER UPDATE ON tbl_financeiro_comp FOR EACH ROW
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT f.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(m.C_DATA), MONTH(m.C_DATA),
       SUM(IF(k.C_LADO = 1, m.C_SINAL, -m.C_SINAL) * p.C_VALOR) FROM (
  SELECT OLD.C_CODFIN_COMP AS C_CODFIN_COMP, OLD.C_CODFIN AS C_CODFIN, OLD.C_DATA AS C_DATA, -1 AS C_SINAL
  UNION ALL
  SELECT NEW.C_CODFIN_COMP, NEW.C_CODFIN, NEW.C_DATA, 1
) m STRAIGHT_JOIN tbl_financeiro f ON f.C_CODFIN = m.C_CODFIN AND f.C_TIPO IN (0, 1)
  STRAIGHT_JOIN tbl_financeiro_partes p ON p.C_CODFIN_COMP = m.C_CODFIN_COMP
  JOIN (SELECT 1 AS C_LADO UNION ALL SELECT 2) k
WHERE m.C_DATA IS NOT NULL
  AND NOT (OLD.C_CODFIN_COMP <=> NEW.C_CODFIN_COMP AND OLD.C_CODFIN <=> NEW.C_CODFIN AND OLD.C_DATA <=> NEW.C_DATA)
  AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
GROUP BY f.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(m.C_DATA), MONTH(m.C_DATA)
ORDER BY f.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(m.C_DATA), MONTH(m.C_DATA)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);

-- A row deleted takes its parts with it (whichever program or road deletes it), before it goes:
-- their own trigger then finds the row and its entry and takes their moves out. The undo of an
-- import's batch (@fintaro_lote_apagar set) deletes its rows' parts itself, in one statement
-- before the rows, instead of a statement for each of thousands of rows that almost never have
-- any; under a trigger of an earlier version that still deletes them row by row, there is
-- nothing left for it to find.
CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_partes_parcela_exclusao BEFORE DELETE ON tbl_financeiro_comp FOR EACH ROW
IF @fintaro_lote_apagar IS NULL THEN
DELETE FROM tbl_financeiro_partes WHERE C_CODFIN_COMP = OLD.C_CODFIN_COMP;
END IF;

-- An entry's kind, category or account changed (or the entry made over rows already there, or
-- deleted before them): its rows' parts move with it.
-- An import's batch (@fintaro_lote_linhas set) moves its new rows' parts itself, in one
-- statement, and its undo takes the parts of the rows it deletes out first, through the parts'
-- own trigger; the triggers of the rows and entries leave them to it and say so
-- (@fintaro_lote_partes).
CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_partes_lancamento_inclusao AFTER INSERT ON tbl_financeiro FOR EACH ROW
IF @fintaro_lote_linhas IS NULL THEN
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT NEW.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(NEW.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA),
       SUM(IF(k.C_LADO = 1, p.C_VALOR, -p.C_VALOR))
FROM tbl_financeiro_comp d FORCE INDEX (ix_financeiro_comp_cab_situacao)
  STRAIGHT_JOIN tbl_financeiro_partes p ON p.C_CODFIN_COMP = d.C_CODFIN_COMP
  JOIN (SELECT 1 AS C_LADO UNION ALL SELECT 2) k
WHERE d.C_CODFIN = NEW.C_CODFIN AND d.C_DATA IS NOT NULL AND NEW.C_TIPO IN (0, 1)
  AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = NEW.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
GROUP BY IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(NEW.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA)
ORDER BY IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(NEW.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);
ELSE
SET @fintaro_lote_partes = 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_partes_lancamento_alteracao AFTER UPDATE ON tbl_financeiro FOR EACH ROW
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT m.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, m.C_CODCAT), YEAR(d.C_DATA), MONTH(d.C_DATA),
       SUM(IF(k.C_LADO = 1, m.C_SINAL, -m.C_SINAL) * p.C_VALOR) FROM (
  SELECT OLD.C_CODFIN AS C_CODFIN, OLD.C_TIPO AS C_TIPO, COALESCE(OLD.C_CODCAT, 0) AS C_CODCAT, -1 AS C_SINAL
  FROM DUAL WHERE OLD.C_TIPO IN (0, 1) AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = OLD.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
  UNION ALL
  SELECT NEW.C_CODFIN, NEW.C_TIPO, COALESCE(NEW.C_CODCAT, 0), 1 FROM DUAL WHERE NEW.C_TIPO IN (0, 1) AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = NEW.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
) m STRAIGHT_JOIN tbl_financeiro_comp d FORCE INDEX (ix_financeiro_comp_cab_situacao) ON d.C_CODFIN = m.C_CODFIN AND d.C_DATA IS NOT NULL
  STRAIGHT_JOIN tbl_financeiro_partes p ON p.C_CODFIN_COMP = d.C_CODFIN_COMP
  JOIN (SELECT 1 AS C_LADO UNION ALL SELECT 2) k
WHERE NOT (OLD.C_CODFIN <=> NEW.C_CODFIN AND OLD.C_TIPO <=> NEW.C_TIPO AND OLD.C_CODCAT <=> NEW.C_CODCAT
           AND OLD.C_CODCTA <=> NEW.C_CODCTA)
GROUP BY m.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, m.C_CODCAT), YEAR(d.C_DATA), MONTH(d.C_DATA)
ORDER BY m.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, m.C_CODCAT), YEAR(d.C_DATA), MONTH(d.C_DATA)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);

CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_partes_lancamento_exclusao AFTER DELETE ON tbl_financeiro FOR EACH ROW
IF @fintaro_lote_linhas IS NULL THEN
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT OLD.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(OLD.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA),
       SUM(IF(k.C_LADO = 1, -p.C_VALOR, p.C_VALOR))
FROM tbl_financeiro_comp d FORCE INDEX (ix_financeiro_comp_cab_situacao)
  STRAIGHT_JOIN tbl_financeiro_partes p ON p.C_CODFIN_COMP = d.C_CODFIN_COMP
  JOIN (SELECT 1 AS C_LADO UNION ALL SELECT 2) k
WHERE d.C_CODFIN = OLD.C_CODFIN AND d.C_DATA IS NOT NULL AND OLD.C_TIPO IN (0, 1)
  AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = OLD.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)
GROUP BY IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(OLD.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA)
ORDER BY IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(OLD.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);
ELSE
SET @fintaro_lote_partes = 1;
END IF;

-- An account marked out of the budget (or back in) takes its entries' parts' moves with them.
CREATE TRIGGER IF NOT EXISTS trg_saldos_orcamento_partes_conta_alteracao AFTER UPDATE ON tbl_contas FOR EACH ROW
INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR)
SELECT f.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA),
       SUM(IF(k.C_LADO = 1, 1, -1) * IF(NEW.C_FORA_ORCAMENTO = 1, -p.C_VALOR, p.C_VALOR))
FROM tbl_financeiro f STRAIGHT_JOIN tbl_financeiro_comp d FORCE INDEX (ix_financeiro_comp_cab_situacao)
  ON d.C_CODFIN = f.C_CODFIN AND d.C_DATA IS NOT NULL
  STRAIGHT_JOIN tbl_financeiro_partes p ON p.C_CODFIN_COMP = d.C_CODFIN_COMP
  JOIN (SELECT 1 AS C_LADO UNION ALL SELECT 2) k
WHERE f.C_CODCTA = NEW.C_CODCTA AND f.C_TIPO IN (0, 1) AND OLD.C_CODCTA <=> NEW.C_CODCTA
  AND (OLD.C_FORA_ORCAMENTO = 1) <> (NEW.C_FORA_ORCAMENTO = 1)
GROUP BY f.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA)
ORDER BY f.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA)
ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR);

-- Made after its triggers: a save between the two would find no table and fail whole rather
-- than be left out of the figures.
CREATE TABLE IF NOT EXISTS tbl_saldos_contas (
  C_CODCTA INT NOT NULL,
  C_SALDO DECIMAL(30,2) NOT NULL DEFAULT 0,
  PRIMARY KEY (C_CODCTA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci
SELECT C_CODCTA, C_SALDO FROM SALDOCONTAS_PAGOS;

CREATE OR REPLACE VIEW SALDOCONTAS AS
SELECT c.C_CODCTA AS C_CODCTA,
       c.C_NOME AS C_NOME_CONTA,
       c.C_LIMITE AS C_LIMITE,
       COALESCE(s.C_SALDO, 0) AS C_SALDO,
       COALESCE(s.C_SALDO, 0) + c.C_LIMITE AS C_TOTAL
FROM tbl_contas c
LEFT JOIN tbl_saldos_contas s ON s.C_CODCTA = c.C_CODCTA;

-- Each run of the program keeps here the number of its latest save, written in that save's own
-- transaction: after a link lost during a save, the row tells whether its commit went
-- through, so a repeat never writes it twice. A row of a run over a week ago is dropped at a
-- start.
CREATE TABLE IF NOT EXISTS tbl_marcas_gravacao (
  C_SESSAO CHAR(32) NOT NULL,
  C_GRAVACAO BIGINT NOT NULL,
  C_RESULTADO TEXT NULL DEFAULT NULL,
  C_DATA DATETIME NOT NULL,
  PRIMARY KEY (C_SESSAO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- A new mark at every restore, written after its swap: the other programs on the server read
-- it and learn that the books they show were replaced. A backup holds the mark of its day, but
-- the restore writes a fresh one over it at once, so no restore leaves an earlier mark.
CREATE TABLE IF NOT EXISTS tbl_restauracao (
  C_CODIGO TINYINT NOT NULL,
  C_MARCA CHAR(32) NOT NULL,
  C_DATA DATETIME NOT NULL,
  PRIMARY KEY (C_CODIGO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;


-- Every change of the books, whichever program, computer or script makes it, counts here in
-- the same transaction (the triggers below): the main window of each computer reads the sum
-- every few seconds and shows the books again when it moved, so another computer's edit, payment,
-- delete, transfer, series, holiday or import is seen there within seconds, and a change that
-- was rolled back is never counted. Each link counts in a row of its own (its id modulo 1024),
-- so the saves of two computers do not queue here (two links that share a row take turns).
-- An import's batch (@fintaro_lote_soma set) counts its new entries and rows once, itself (its
-- batch's row in tbl_importacao_lotes counts in any case), and so does its undo for the entries
-- and rows it deletes. Every table the program writes counts, but this one, the sums its
-- triggers keep (tbl_saldos_contas, tbl_orcamento_realizado), the entries' history (written by
-- the triggers of a change of an entry, which counts), a save's marks, the restore's mark (read
-- beside the count) and the structure's version.
CREATE TABLE IF NOT EXISTS tbl_alteracoes (
  C_ORIGEM SMALLINT NOT NULL,
  C_CONTADOR BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (C_ORIGEM)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_bancos_inclusao AFTER INSERT ON tbl_bancos FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_bancos_alteracao AFTER UPDATE ON tbl_bancos FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_bancos_exclusao AFTER DELETE ON tbl_bancos FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_categorias_inclusao AFTER INSERT ON tbl_categorias FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_categorias_alteracao AFTER UPDATE ON tbl_categorias FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_categorias_exclusao AFTER DELETE ON tbl_categorias FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_tipos_contas_inclusao AFTER INSERT ON tbl_tipos_contas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_tipos_contas_alteracao AFTER UPDATE ON tbl_tipos_contas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_tipos_contas_exclusao AFTER DELETE ON tbl_tipos_contas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_contas_inclusao AFTER INSERT ON tbl_contas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_contas_alteracao AFTER UPDATE ON tbl_contas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_contas_exclusao AFTER DELETE ON tbl_contas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_contatos_inclusao AFTER INSERT ON tbl_contatos FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_contatos_alteracao AFTER UPDATE ON tbl_contatos FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_contatos_exclusao AFTER DELETE ON tbl_contatos FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_usuarios_inclusao AFTER INSERT ON tbl_usuarios FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_usuarios_alteracao AFTER UPDATE ON tbl_usuarios FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_usuarios_exclusao AFTER DELETE ON tbl_usuarios FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_financeiro_inclusao AFTER INSERT ON tbl_financeiro FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_financeiro_alteracao AFTER UPDATE ON tbl_financeiro FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_financeiro_exclusao AFTER DELETE ON tbl_financeiro FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_financeiro_comp_inclusao AFTER INSERT ON tbl_financeiro_comp FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_financeiro_comp_alteracao AFTER UPDATE ON tbl_financeiro_comp FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_financeiro_comp_exclusao AFTER DELETE ON tbl_financeiro_comp FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_inclusao AFTER INSERT ON tbl_recorrencias FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_alteracao AFTER UPDATE ON tbl_recorrencias FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_exclusao AFTER DELETE ON tbl_recorrencias FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_ocorrencias_inclusao AFTER INSERT ON tbl_recorrencias_ocorrencias FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_ocorrencias_alteracao AFTER UPDATE ON tbl_recorrencias_ocorrencias FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_ocorrencias_exclusao AFTER DELETE ON tbl_recorrencias_ocorrencias FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_excecoes_inclusao AFTER INSERT ON tbl_recorrencias_excecoes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_excecoes_alteracao AFTER UPDATE ON tbl_recorrencias_excecoes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_excecoes_exclusao AFTER DELETE ON tbl_recorrencias_excecoes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_partes_inclusao AFTER INSERT ON tbl_recorrencias_partes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_partes_alteracao AFTER UPDATE ON tbl_recorrencias_partes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_partes_exclusao AFTER DELETE ON tbl_recorrencias_partes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_regras_partes_inclusao AFTER INSERT ON tbl_importacao_regras_partes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_regras_partes_alteracao AFTER UPDATE ON tbl_importacao_regras_partes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_regras_partes_exclusao AFTER DELETE ON tbl_importacao_regras_partes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_feriados_inclusao AFTER INSERT ON tbl_feriados FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_feriados_alteracao AFTER UPDATE ON tbl_feriados FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_feriados_exclusao AFTER DELETE ON tbl_feriados FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_lotes_inclusao AFTER INSERT ON tbl_importacao_lotes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_lotes_alteracao AFTER UPDATE ON tbl_importacao_lotes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_lotes_exclusao AFTER DELETE ON tbl_importacao_lotes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

-- A card whose rows (or their plans) change is marked for its invoices' lines to be placed
-- again before that write commits, whatever wrote them: the reads of its figures never place.
-- Each names the rows it changed (a plan its refund's or IOF's purchase too); an entry's own
-- row names its rows when it moves them between accounts or kinds, and more than fifty
-- (more than a list of the server's GROUP_CONCAT holds whole) place the card whole.
-- An import's batch and its undo (@fintaro_lote_linhas set) write or delete thousands of rows
-- at once: the insert and delete triggers below leave the marks to the batch and say so
-- (@fintaro_lote_cartoes), and the batch names its rows to each card once, in its own
-- transaction.
CREATE TRIGGER IF NOT EXISTS trg_cartoes_parcela_inclusao AFTER INSERT ON tbl_financeiro_comp FOR EACH ROW
IF @fintaro_lote_linhas IS NULL THEN
UPDATE tbl_cartoes k JOIN tbl_financeiro f ON f.C_CODFIN = NEW.C_CODFIN
SET k.C_ALTERADAS = IF(k.C_ALTERADAS = '*' OR CHAR_LENGTH(k.C_ALTERADAS) > 2000, '*',
  CONCAT_WS(',', k.C_ALTERADAS, NEW.C_CODFIN_COMP))
WHERE k.C_CODCTA IN (f.C_CODCTA, f.C_CODCTA_DEST);
ELSE
SET @fintaro_lote_cartoes = 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_cartoes_parcela_alteracao AFTER UPDATE ON tbl_financeiro_comp FOR EACH ROW
UPDATE tbl_cartoes k JOIN tbl_financeiro f ON f.C_CODFIN IN (OLD.C_CODFIN, NEW.C_CODFIN)
SET k.C_ALTERADAS = IF(k.C_ALTERADAS = '*' OR CHAR_LENGTH(k.C_ALTERADAS) > 2000, '*',
  CONCAT_WS(',', k.C_ALTERADAS, OLD.C_CODFIN_COMP, NEW.C_CODFIN_COMP))
WHERE k.C_CODCTA IN (f.C_CODCTA, f.C_CODCTA_DEST);

CREATE TRIGGER IF NOT EXISTS trg_cartoes_parcela_exclusao AFTER DELETE ON tbl_financeiro_comp FOR EACH ROW
IF @fintaro_lote_linhas IS NULL THEN
UPDATE tbl_cartoes k JOIN tbl_financeiro f ON f.C_CODFIN = OLD.C_CODFIN
SET k.C_ALTERADAS = IF(k.C_ALTERADAS = '*' OR CHAR_LENGTH(k.C_ALTERADAS) > 2000, '*',
  CONCAT_WS(',', k.C_ALTERADAS, OLD.C_CODFIN_COMP))
WHERE k.C_CODCTA IN (f.C_CODCTA, f.C_CODCTA_DEST);
ELSE
SET @fintaro_lote_cartoes = 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_cartoes_lancamento_alteracao AFTER UPDATE ON tbl_financeiro FOR EACH ROW
UPDATE tbl_cartoes k
SET k.C_ALTERADAS = IF(k.C_ALTERADAS = '*' OR CHAR_LENGTH(k.C_ALTERADAS) > 2000, '*',
  IF((SELECT COUNT(*) FROM tbl_financeiro_comp d WHERE d.C_CODFIN = NEW.C_CODFIN) > 50, '*',
  CONCAT_WS(',', k.C_ALTERADAS, (SELECT GROUP_CONCAT(d.C_CODFIN_COMP) FROM tbl_financeiro_comp d WHERE d.C_CODFIN = NEW.C_CODFIN))))
WHERE k.C_CODCTA IN (OLD.C_CODCTA, OLD.C_CODCTA_DEST, NEW.C_CODCTA, NEW.C_CODCTA_DEST)
AND NOT (OLD.C_TIPO <=> NEW.C_TIPO AND OLD.C_CODCTA <=> NEW.C_CODCTA AND OLD.C_CODCTA_DEST <=> NEW.C_CODCTA_DEST);

CREATE TRIGGER IF NOT EXISTS trg_cartoes_lancamento_exclusao AFTER DELETE ON tbl_financeiro FOR EACH ROW
IF @fintaro_lote_linhas IS NULL THEN
UPDATE tbl_cartoes k
SET k.C_ALTERADAS = IF(k.C_ALTERADAS = '*' OR CHAR_LENGTH(k.C_ALTERADAS) > 2000, '*',
  IF((SELECT COUNT(*) FROM tbl_financeiro_comp d WHERE d.C_CODFIN = OLD.C_CODFIN) > 50, '*',
  CONCAT_WS(',', k.C_ALTERADAS, (SELECT GROUP_CONCAT(d.C_CODFIN_COMP) FROM tbl_financeiro_comp d WHERE d.C_CODFIN = OLD.C_CODFIN))))
WHERE k.C_CODCTA IN (OLD.C_CODCTA, OLD.C_CODCTA_DEST);
ELSE
SET @fintaro_lote_cartoes = 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_cartoes_plano_inclusao AFTER INSERT ON tbl_cartoes_compras FOR EACH ROW
UPDATE tbl_cartoes k JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = NEW.C_CODFIN_COMP
JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN SET k.C_ALTERADAS = IF(k.C_ALTERADAS = '*' OR CHAR_LENGTH(k.C_ALTERADAS) > 2000, '*',
  CONCAT_WS(',', k.C_ALTERADAS, NEW.C_CODFIN_COMP, NEW.C_ORIGEM))
WHERE k.C_CODCTA = f.C_CODCTA;

CREATE TRIGGER IF NOT EXISTS trg_cartoes_plano_alteracao AFTER UPDATE ON tbl_cartoes_compras FOR EACH ROW
UPDATE tbl_cartoes k JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP IN (OLD.C_CODFIN_COMP, NEW.C_CODFIN_COMP)
JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN
SET k.C_ALTERADAS = IF(k.C_ALTERADAS = '*' OR CHAR_LENGTH(k.C_ALTERADAS) > 2000, '*',
  CONCAT_WS(',', k.C_ALTERADAS, OLD.C_CODFIN_COMP, NEW.C_CODFIN_COMP, OLD.C_ORIGEM, NEW.C_ORIGEM))
WHERE k.C_CODCTA = f.C_CODCTA;

CREATE TRIGGER IF NOT EXISTS trg_cartoes_plano_exclusao AFTER DELETE ON tbl_cartoes_compras FOR EACH ROW
UPDATE tbl_cartoes k JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = OLD.C_CODFIN_COMP
JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN SET k.C_ALTERADAS = IF(k.C_ALTERADAS = '*' OR CHAR_LENGTH(k.C_ALTERADAS) > 2000, '*',
  CONCAT_WS(',', k.C_ALTERADAS, OLD.C_CODFIN_COMP, OLD.C_ORIGEM))
WHERE k.C_CODCTA = f.C_CODCTA;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_configuracoes_relatorios_inclusao AFTER INSERT ON tbl_configuracoes_relatorios FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_configuracoes_relatorios_alteracao AFTER UPDATE ON tbl_configuracoes_relatorios FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_configuracoes_relatorios_exclusao AFTER DELETE ON tbl_configuracoes_relatorios FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_chaves_inclusao AFTER INSERT ON tbl_importacao_chaves FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_chaves_alteracao AFTER UPDATE ON tbl_importacao_chaves FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_chaves_exclusao AFTER DELETE ON tbl_importacao_chaves FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_regras_inclusao AFTER INSERT ON tbl_importacao_regras FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_regras_alteracao AFTER UPDATE ON tbl_importacao_regras FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_regras_exclusao AFTER DELETE ON tbl_importacao_regras FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_ajustes_inclusao AFTER INSERT ON tbl_importacao_ajustes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_ajustes_alteracao AFTER UPDATE ON tbl_importacao_ajustes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_ajustes_exclusao AFTER DELETE ON tbl_importacao_ajustes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_contas_inclusao AFTER INSERT ON tbl_importacao_contas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_contas_alteracao AFTER UPDATE ON tbl_importacao_contas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_contas_exclusao AFTER DELETE ON tbl_importacao_contas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_mapeamentos_inclusao AFTER INSERT ON tbl_importacao_mapeamentos FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_mapeamentos_alteracao AFTER UPDATE ON tbl_importacao_mapeamentos FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_mapeamentos_exclusao AFTER DELETE ON tbl_importacao_mapeamentos FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_titulares_inclusao AFTER INSERT ON tbl_importacao_titulares FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_titulares_alteracao AFTER UPDATE ON tbl_importacao_titulares FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_titulares_exclusao AFTER DELETE ON tbl_importacao_titulares FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_criados_inclusao AFTER INSERT ON tbl_importacao_criados FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_criados_alteracao AFTER UPDATE ON tbl_importacao_criados FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_criados_exclusao AFTER DELETE ON tbl_importacao_criados FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_layouts_inclusao AFTER INSERT ON tbl_importacao_layouts FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_layouts_alteracao AFTER UPDATE ON tbl_importacao_layouts FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_importacao_layouts_exclusao AFTER DELETE ON tbl_importacao_layouts FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_orcamento_inclusao AFTER INSERT ON tbl_orcamento FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_orcamento_alteracao AFTER UPDATE ON tbl_orcamento FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_orcamento_exclusao AFTER DELETE ON tbl_orcamento FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

-- The cards' tables: an import's batch that places a card's lines counts itself.
CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_inclusao AFTER INSERT ON tbl_cartoes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_alteracao AFTER UPDATE ON tbl_cartoes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_exclusao AFTER DELETE ON tbl_cartoes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_faturas_inclusao AFTER INSERT ON tbl_cartoes_faturas FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_faturas_alteracao AFTER UPDATE ON tbl_cartoes_faturas FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_faturas_exclusao AFTER DELETE ON tbl_cartoes_faturas FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_compras_inclusao AFTER INSERT ON tbl_cartoes_compras FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_compras_alteracao AFTER UPDATE ON tbl_cartoes_compras FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_compras_exclusao AFTER DELETE ON tbl_cartoes_compras FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_linhas_inclusao AFTER INSERT ON tbl_cartoes_linhas FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_linhas_alteracao AFTER UPDATE ON tbl_cartoes_linhas FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_linhas_exclusao AFTER DELETE ON tbl_cartoes_linhas FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_pagamentos_inclusao AFTER INSERT ON tbl_cartoes_pagamentos FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_pagamentos_alteracao AFTER UPDATE ON tbl_cartoes_pagamentos FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_cartoes_pagamentos_exclusao AFTER DELETE ON tbl_cartoes_pagamentos FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

-- Each change of an entry kept with what it was and what it became, who made it and from which
-- computer: written by the triggers below in the statement (and so the transaction) of the
-- change, whichever screen, import, series, card invoice, program or computer makes it, and a
-- change rolled back leaves none. The person and the computer are what the link said of itself
-- when it was opened (@fintaro_usuario, @fintaro_computador); a link that said nothing (a
-- script, another program) is named by its account and host. One row for each column changed:
-- C_CODFIN_COMP names the row of the entry (NULL for a column of the entry itself), C_CAMPO the
-- column, and the two values are the server's text of them (NULL for none). Rows older than the
-- setting's years leave at a start; an entry deleted keeps its rows (the bin may bring it back).
-- The main window never reads them: an entry's are read through its own key.
CREATE TABLE IF NOT EXISTS tbl_financeiro_historico (
  C_CODHIS BIGINT NOT NULL AUTO_INCREMENT,
  C_CODFIN INT NOT NULL,
  C_CODFIN_COMP INT NULL DEFAULT NULL,
  C_CAMPO VARCHAR(30) NOT NULL,
  C_ANTES VARCHAR(255) NULL DEFAULT NULL,
  C_DEPOIS VARCHAR(255) NULL DEFAULT NULL,
  C_USUARIO VARCHAR(100) NOT NULL DEFAULT '',
  C_COMPUTADOR VARCHAR(100) NOT NULL DEFAULT '',
  C_DATA DATETIME NOT NULL,
  PRIMARY KEY (C_CODHIS),
  KEY ix_financeiro_historico_lancamento (C_CODFIN, C_CODHIS),
  KEY ix_financeiro_historico_data (C_DATA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TRIGGER IF NOT EXISTS trg_historico_parcela_alteracao AFTER UPDATE ON tbl_financeiro_comp FOR EACH ROW
IF NOT (OLD.C_VALOR <=> NEW.C_VALOR AND OLD.C_DATA <=> NEW.C_DATA AND OLD.C_CONCLUIDO <=> NEW.C_CONCLUIDO
        AND OLD.C_HISTORICO <=> NEW.C_HISTORICO AND OLD.C_CODIGO_BARRAS <=> NEW.C_CODIGO_BARRAS) THEN
INSERT INTO tbl_financeiro_historico (C_CODFIN, C_CODFIN_COMP, C_CAMPO, C_ANTES, C_DEPOIS, C_USUARIO, C_COMPUTADOR, C_DATA)
SELECT NEW.C_CODFIN, NEW.C_CODFIN_COMP, m.C_CAMPO, m.C_ANTES, m.C_DEPOIS,
       LEFT(COALESCE(@fintaro_usuario, SUBSTRING_INDEX(USER(), '@', 1)), 100),
       LEFT(COALESCE(@fintaro_computador, SUBSTRING_INDEX(USER(), '@', -1)), 100), NOW()
FROM (
  SELECT 'C_VALOR' AS C_CAMPO, CAST(OLD.C_VALOR AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci AS C_ANTES, CAST(NEW.C_VALOR AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci AS C_DEPOIS
  FROM DUAL WHERE NOT OLD.C_VALOR <=> NEW.C_VALOR
  UNION ALL
  SELECT 'C_DATA', CAST(OLD.C_DATA AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci, CAST(NEW.C_DATA AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci FROM DUAL WHERE NOT OLD.C_DATA <=> NEW.C_DATA
  UNION ALL
  SELECT 'C_CONCLUIDO', CAST(OLD.C_CONCLUIDO AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci, CAST(NEW.C_CONCLUIDO AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci
  FROM DUAL WHERE NOT OLD.C_CONCLUIDO <=> NEW.C_CONCLUIDO
  UNION ALL
  SELECT 'C_HISTORICO', OLD.C_HISTORICO, NEW.C_HISTORICO FROM DUAL WHERE NOT OLD.C_HISTORICO <=> NEW.C_HISTORICO
  UNION ALL
  SELECT 'C_CODIGO_BARRAS', OLD.C_CODIGO_BARRAS, NEW.C_CODIGO_BARRAS
  FROM DUAL WHERE NOT OLD.C_CODIGO_BARRAS <=> NEW.C_CODIGO_BARRAS
) m;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_historico_lancamento_alteracao AFTER UPDATE ON tbl_financeiro FOR EACH ROW
IF NOT (OLD.C_CODCTA <=> NEW.C_CODCTA AND OLD.C_CODCTA_DEST <=> NEW.C_CODCTA_DEST AND OLD.C_CODCON <=> NEW.C_CODCON
        AND OLD.C_CODCAT <=> NEW.C_CODCAT) THEN
INSERT INTO tbl_financeiro_historico (C_CODFIN, C_CODFIN_COMP, C_CAMPO, C_ANTES, C_DEPOIS, C_USUARIO, C_COMPUTADOR, C_DATA)
SELECT NEW.C_CODFIN, NULL, m.C_CAMPO, m.C_ANTES, m.C_DEPOIS,
       LEFT(COALESCE(@fintaro_usuario, SUBSTRING_INDEX(USER(), '@', 1)), 100),
       LEFT(COALESCE(@fintaro_computador, SUBSTRING_INDEX(USER(), '@', -1)), 100), NOW()
FROM (
  SELECT 'C_CODCTA' AS C_CAMPO, CAST(OLD.C_CODCTA AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci AS C_ANTES, CAST(NEW.C_CODCTA AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci AS C_DEPOIS
  FROM DUAL WHERE NOT OLD.C_CODCTA <=> NEW.C_CODCTA
  UNION ALL
  SELECT 'C_CODCTA_DEST', CAST(OLD.C_CODCTA_DEST AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci, CAST(NEW.C_CODCTA_DEST AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci
  FROM DUAL WHERE NOT OLD.C_CODCTA_DEST <=> NEW.C_CODCTA_DEST
  UNION ALL
  SELECT 'C_CODCON', CAST(OLD.C_CODCON AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci, CAST(NEW.C_CODCON AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci FROM DUAL WHERE NOT OLD.C_CODCON <=> NEW.C_CODCON
  UNION ALL
  SELECT 'C_CODCAT', CAST(OLD.C_CODCAT AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci, CAST(NEW.C_CODCAT AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_unicode_ci FROM DUAL WHERE NOT OLD.C_CODCAT <=> NEW.C_CODCAT
) m;
END IF;

INSERT IGNORE INTO tbl_bancos (C_CODBAN, C_NOME) VALUES
  (1, 'Banco do Brasil'),
  (3, 'Banco da Amazônia'),
  (4, 'Banco do Nordeste'),
  (21, 'Banestes'),
  (33, 'Santander'),
  (37, 'Banpará'),
  (41, 'Banrisul'),
  (47, 'Banese'),
  (70, 'BRB - Banco de Brasília'),
  (77, 'Banco Inter'),
  (104, 'Caixa Econômica Federal'),
  (208, 'BTG Pactual'),
  (212, 'Banco Original'),
  (237, 'Bradesco'),
  (260, 'Nubank'),
  (290, 'PagSeguro'),
  (323, 'Mercado Pago'),
  (336, 'C6 Bank'),
  (341, 'Itaú Unibanco'),
  (380, 'PicPay'),
  (389, 'Banco Mercantil do Brasil'),
  (422, 'Banco Safra'),
  (623, 'Banco Pan'),
  (655, 'Banco Votorantim'),
  (745, 'Citibank'),
  (748, 'Sicredi'),
  (756, 'Sicoob');

-- Other computers see a change of parts as they see one of rows.
CREATE TRIGGER IF NOT EXISTS trg_alteracao_financeiro_partes_inclusao AFTER INSERT ON tbl_financeiro_partes FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_financeiro_partes_alteracao AFTER UPDATE ON tbl_financeiro_partes FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_financeiro_partes_exclusao AFTER DELETE ON tbl_financeiro_partes FOR EACH ROW
IF @fintaro_lote_soma IS NULL THEN
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
END IF;
-- The bin: each thing a person deleted (an entry, an instalment, a series' bills, a card
-- purchase, an import's batch, a register's row) is one item, with when, which user and which
-- PC deleted it and what the list shows of it; its rows, of whichever tables, whole in
-- tbl_lixeira_linhas (C_VALORES: every column's value by name, bytes as hexadecimal; for an
-- import undone a block, an array of up to 500 such rows of one table), in the order they come back; C_VOLTA says what the restore does where the row's key is taken by
-- then: 0 sets the row back to its values, 1 leaves it (the header of an instalment deleted
-- alone), 2 gives the row a new key (a register's key given to another row since). Shared by the PCs of a shared server; items older than the setting
-- leave at a start. An item counts as a change of the books (the other PCs' bin shows it);
-- its rows, written and dropped with it, do not count again, one by one.
CREATE TABLE IF NOT EXISTS tbl_lixeira (
  C_CODLIX BIGINT NOT NULL AUTO_INCREMENT,
  C_DATA DATETIME NOT NULL,
  C_USUARIO VARCHAR(100) NOT NULL DEFAULT '',
  C_COMPUTADOR VARCHAR(255) NOT NULL DEFAULT '',
  C_TIPO INT NOT NULL DEFAULT 0,
  C_DESCRICAO VARCHAR(255) NOT NULL DEFAULT '',
  C_VALOR DECIMAL(14,2) NULL DEFAULT NULL,
  PRIMARY KEY (C_CODLIX),
  KEY ix_lixeira_data (C_DATA, C_CODLIX)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS tbl_lixeira_linhas (
  C_CODLIN BIGINT NOT NULL AUTO_INCREMENT,
  C_CODLIX BIGINT NOT NULL,
  C_TABELA VARCHAR(64) NOT NULL,
  C_VOLTA TINYINT NOT NULL DEFAULT 0,
  C_VALORES LONGTEXT NOT NULL,
  PRIMARY KEY (C_CODLIN),
  KEY ix_lixeira_linhas_item (C_CODLIX, C_CODLIN)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_lixeira_inclusao AFTER INSERT ON tbl_lixeira FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_lixeira_alteracao AFTER UPDATE ON tbl_lixeira FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_lixeira_exclusao AFTER DELETE ON tbl_lixeira FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

-- Receipts attached to an entry (C_CODFIN, its header row): photos (C_TIPO 1 JPEG, 2 PNG) and
-- PDFs (3), their bytes in C_DADOS so a shared server and the backups carry them; C_TAMANHO
-- their length, so lists never read the bytes; C_NOME the file's name as the person saw it,
-- shown and never used as a path. A receipt stays when its entry goes to the bin, to come back
-- with it. Its changes count for the other PCs' look at the books, as every table's do.
CREATE TABLE IF NOT EXISTS tbl_comprovantes (
  C_CODCOMP BIGINT NOT NULL AUTO_INCREMENT,
  C_CODFIN INT NOT NULL,
  C_NOME VARCHAR(255) NOT NULL,
  C_TIPO TINYINT NOT NULL,
  C_TAMANHO BIGINT NOT NULL,
  C_DADOS LONGBLOB NOT NULL,
  C_DATA DATETIME NOT NULL,
  PRIMARY KEY (C_CODCOMP),
  KEY ix_comprovantes_lancamento (C_CODFIN, C_CODCOMP)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_comprovantes_inclusao AFTER INSERT ON tbl_comprovantes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_comprovantes_alteracao AFTER UPDATE ON tbl_comprovantes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_comprovantes_exclusao AFTER DELETE ON tbl_comprovantes FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

-- Tags ("etiquetas") a person gives entries and the parts of split rows ("viagem-2027",
-- "reforma"), to find and total them across accounts and categories. A name is kept trimmed and
-- never empty; the column's collation compares without case (and without accents), so its
-- unique key keeps one tag per name whichever PC writes it first.
CREATE TABLE IF NOT EXISTS tbl_etiquetas (
  C_CODETQ INT NOT NULL AUTO_INCREMENT,
  C_NOME VARCHAR(60) NOT NULL,
  PRIMARY KEY (C_CODETQ),
  UNIQUE KEY ux_etiquetas_nome (C_NOME)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- An entry's tags (C_CODFIN, its header row: every instalment carries them).
CREATE TABLE IF NOT EXISTS tbl_financeiro_etiquetas (
  C_CODFIN INT NOT NULL,
  C_CODETQ INT NOT NULL,
  PRIMARY KEY (C_CODFIN, C_CODETQ),
  KEY ix_financeiro_etiquetas_etiqueta (C_CODETQ, C_CODFIN)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- A part's own tags: a split row counts for a tag by the parts that carry it, when its entry
-- does not carry it whole.
CREATE TABLE IF NOT EXISTS tbl_financeiro_partes_etiquetas (
  C_CODPAR INT NOT NULL,
  C_CODETQ INT NOT NULL,
  PRIMARY KEY (C_CODPAR, C_CODETQ),
  KEY ix_partes_etiquetas_etiqueta (C_CODETQ, C_CODPAR)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- An entry or a part deleted takes its tags with it, whichever program or road deletes it (the
-- bin keeps them beforehand, to come back with it). The undo of an import's batch
-- (@fintaro_lote_apagar set) deletes its entries' tags itself, in one statement once the
-- entries are gone, as it does their rows' parts.
CREATE TRIGGER IF NOT EXISTS trg_etiquetas_lancamento_exclusao AFTER DELETE ON tbl_financeiro FOR EACH ROW
IF @fintaro_lote_apagar IS NULL THEN
DELETE FROM tbl_financeiro_etiquetas WHERE C_CODFIN = OLD.C_CODFIN;
END IF;

CREATE TRIGGER IF NOT EXISTS trg_etiquetas_parte_exclusao AFTER DELETE ON tbl_financeiro_partes FOR EACH ROW
DELETE FROM tbl_financeiro_partes_etiquetas WHERE C_CODPAR = OLD.C_CODPAR;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_etiquetas_inclusao AFTER INSERT ON tbl_etiquetas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_etiquetas_alteracao AFTER UPDATE ON tbl_etiquetas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_etiquetas_exclusao AFTER DELETE ON tbl_etiquetas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_financeiro_etiquetas_alteracao AFTER UPDATE ON tbl_financeiro_etiquetas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_partes_etiquetas_alteracao AFTER UPDATE ON tbl_financeiro_partes_etiquetas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_financeiro_etiquetas_inclusao AFTER INSERT ON tbl_financeiro_etiquetas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_financeiro_etiquetas_exclusao AFTER DELETE ON tbl_financeiro_etiquetas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_partes_etiquetas_inclusao AFTER INSERT ON tbl_financeiro_partes_etiquetas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_partes_etiquetas_exclusao AFTER DELETE ON tbl_financeiro_partes_etiquetas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

-- A recurring series' tags: every bill it makes carries them (tbl_financeiro_etiquetas), as
-- its parts carry tbl_recorrencias_partes.
CREATE TABLE IF NOT EXISTS tbl_recorrencias_etiquetas (
  C_CODREC INT NOT NULL,
  C_CODETQ INT NOT NULL,
  PRIMARY KEY (C_CODREC, C_CODETQ),
  KEY ix_recorrencias_etiquetas_etiqueta (C_CODETQ, C_CODREC)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_etiquetas_inclusao AFTER INSERT ON tbl_recorrencias_etiquetas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_etiquetas_alteracao AFTER UPDATE ON tbl_recorrencias_etiquetas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;

CREATE TRIGGER IF NOT EXISTS trg_alteracao_recorrencias_etiquetas_exclusao AFTER DELETE ON tbl_recorrencias_etiquetas FOR EACH ROW
INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1)
ON DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1;
