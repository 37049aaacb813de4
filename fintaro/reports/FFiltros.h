#pragma once
// The report filters: four statement filters (income, expenses, both, transfers) on one
// base, shown modally through Exibir with a grouping, and three list filters (clients,
// suppliers, accounts). Each turns its fields into one query (consultas.h), checks that it
// finds rows and hands title and query to ReportConfig; "Exportar P&DF" runs the PDF road.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fintaro/reports/consultas.h"
#include "fintaro/reports/exportar_pdf.h"
#include "fintaro/startup/altura.h"
#include "platform/vb/form.h"

namespace fintaro {

class FFiltroRelatorio : public vb::Form {
public:
    bool Carregado() const { return carregado_; }

    void Form_Activate() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;

    // The query-and-report run: rows found, and (then) ReportConfig's result.
    ResultadoPesquisa Pesquisar(bool Exportar, const std::string& CaminhoPdf);
    void USBtn_Click(int Index);

    // The query the current fields give, without its sort order; and the report's title
    // with the sort order (tests and Pesquisar).
    virtual std::string Consulta() = 0;
    virtual std::string Titulo() const = 0;
    virtual std::string Ordem() = 0;
    virtual std::string MensagemSemRegistros() const = 0;

protected:
    FFiltroRelatorio(const char* nome, std::function<void(FFiltroRelatorio*)> soltar);
    void ligar_botoes(int quantos);
    // The pick buttons (3 and up).
    virtual void escolher(int Index) { (void)Index; }
    template <class C>
    C* controle(const std::string& nome, int indice = -1) {
        return dynamic_cast<C*>(indice < 0 ? controls().find(nome) : controls().find(nome, indice));
    }

    bool carregado_ = false;
    std::vector<com::ScopedConnection> conexoes_;

private:
    std::string nome_;
    std::function<void(FFiltroRelatorio*)> soltar_;
};

class FFiltroDemonstrativo : public FFiltroRelatorio {
public:
    std::int32_t Agrupamento() const { return agrupamento_; }
    // Stores the grouping, marks the form in use and shows it modally, without an owner.
    void Exibir(std::int32_t Agrupamento);
    // The same without showing (tests, and the first half of Exibir).
    void Preparar(std::int32_t Agrupamento);
    void Form_Load() override;

    std::string Consulta() override;
    std::string Titulo() const override { return TituloDemonstrativo(tipo_, agrupamento_); }
    std::string Ordem() override;
    std::string MensagemSemRegistros() const override { return MensagemSemDemonstrativo(tipo_); }

protected:
    FFiltroDemonstrativo(Demonstrativo tipo, const char* nome, std::function<void(FFiltroRelatorio*)> soltar);
    void escolher(int Index) override;

private:
    Demonstrativo tipo_;
    std::int32_t agrupamento_ = 0;
};

class FFiltroReceitasImp : public FFiltroDemonstrativo {
public:
    FFiltroReceitasImp();
    static FFiltroReceitasImp& Obter();
    static FFiltroReceitasImp* Instancia();
};
class FFiltroDespesasImp : public FFiltroDemonstrativo {
public:
    FFiltroDespesasImp();
    static FFiltroDespesasImp& Obter();
    static FFiltroDespesasImp* Instancia();
};
class FFiltroReceitasDespesasImp : public FFiltroDemonstrativo {
public:
    FFiltroReceitasDespesasImp();
    static FFiltroReceitasDespesasImp& Obter();
    static FFiltroReceitasDespesasImp* Instancia();
};
class FFiltroTransferenciasImp : public FFiltroDemonstrativo {
public:
    FFiltroTransferenciasImp();
    static FFiltroTransferenciasImp& Obter();
    static FFiltroTransferenciasImp* Instancia();
};

class FFiltroLista : public FFiltroRelatorio {
public:
    void Form_Load() override;
    std::string Consulta() override { return ConsultaLista(lista_, criterios()); }
    std::string Titulo() const override { return TituloLista(lista_); }
    std::string Ordem() override { return {}; }  // the list query carries its own order
    std::string MensagemSemRegistros() const override { return MensagemSemLista(lista_); }
    CriteriosLista criterios();

protected:
    FFiltroLista(Lista lista, const char* nome, std::function<void(FFiltroRelatorio*)> soltar);
    void escolher(int Index) override;

private:
    Lista lista_;
    AlturaAjustavel altura_;
};

class FFiltroClientesImp : public FFiltroLista {
public:
    FFiltroClientesImp();
    static void Mostrar(vb::Form* dono = nullptr);
    static FFiltroClientesImp* Instancia();
};
class FFiltroFornecedoresImp : public FFiltroLista {
public:
    FFiltroFornecedoresImp();
    static void Mostrar(vb::Form* dono = nullptr);
    static FFiltroFornecedoresImp* Instancia();
};
class FFiltroContasImp : public FFiltroLista {
public:
    FFiltroContasImp();
    static void Mostrar(vb::Form* dono = nullptr);
    static FFiltroContasImp* Instancia();
};

}  // namespace fintaro
