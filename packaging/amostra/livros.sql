-- The books shown in the package's screenshots (packaging/captura.sh): a person's current
-- account and savings, a month of income and bills around the day the pictures are taken, and
-- bills still to pay. Made up: no real person's data.
INSERT INTO tbl_tipos_contas (C_DESCRICAO) VALUES ('Conta corrente'), ('Poupança');
INSERT INTO tbl_contas (C_CODTCT, C_NOME, C_CODBAN, C_AGENCIA, C_CONTA_CARTAO, C_LIMITE) VALUES
  (1, 'Conta corrente', 1, '1234-5', '98765-4', 1500.00),
  (2, 'Poupança', 1, '1234-5', '10.98765-4', 0);
INSERT INTO tbl_categorias (C_DESCRICAO) VALUES
  ('Salário'), ('Aluguel'), ('Energia elétrica'), ('Internet'), ('Supermercado'), ('Condomínio');
INSERT INTO tbl_contatos (C_NOME) VALUES
  ('Empresa Exemplo Ltda'), ('Imobiliária Central'), ('Companhia de Energia'), ('Provedor Rede Rápida'),
  ('Mercado Bom Preço'), ('Condomínio Jardim das Flores');

-- One entry of one row: type (0 income, 1 expense), account, contact, category, its date as
-- days from today, description, amount, paid.
DROP PROCEDURE IF EXISTS amostra_lancamento;
DELIMITER //
CREATE PROCEDURE amostra_lancamento(tipo INT, conta INT, contato INT, categoria INT, dias INT,
                                    historico VARCHAR(255), valor DECIMAL(14,2), pago INT)
BEGIN
  INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (tipo, conta, contato, categoria);
  INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO)
    VALUES (LAST_INSERT_ID(), DATE_ADD(CURDATE(), INTERVAL dias DAY), historico, valor, pago);
END //
DELIMITER ;
CALL amostra_lancamento(0, 1, 1, 1, -40, 'Salário', 6850.00, 1);
CALL amostra_lancamento(1, 1, 2, 2, -35, 'Aluguel do apartamento', 2200.00, 1);
CALL amostra_lancamento(1, 1, 6, 6, -33, 'Condomínio', 640.00, 1);
CALL amostra_lancamento(1, 1, 3, 3, -28, 'Conta de luz', 231.47, 1);
CALL amostra_lancamento(1, 1, 5, 5, -22, 'Compras do mês', 912.35, 1);
CALL amostra_lancamento(1, 1, 4, 4, -18, 'Internet', 129.90, 1);
CALL amostra_lancamento(0, 1, 1, 1, -10, 'Salário', 6850.00, 1);
CALL amostra_lancamento(1, 1, 2, 2, -5, 'Aluguel do apartamento', 2200.00, 1);
CALL amostra_lancamento(1, 1, 6, 6, -3, 'Condomínio', 640.00, 0);
CALL amostra_lancamento(1, 1, 3, 3, 2, 'Conta de luz', 248.19, 0);
CALL amostra_lancamento(1, 1, 4, 4, 12, 'Internet', 129.90, 0);
CALL amostra_lancamento(0, 2, NULL, NULL, -30, 'Rendimento da poupança', 42.18, 1);
DROP PROCEDURE amostra_lancamento;
-- A transfer to the savings.
INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (2, 1, 2);
INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO)
  VALUES (LAST_INSERT_ID(), DATE_SUB(CURDATE(), INTERVAL 8 DAY), 'Reserva do mês', 1000.00, 1);
